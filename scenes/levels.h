// The twenty levels, read from their files (scenes/level_file.h) once per
// process: the menu and every gameplay scene build share them. Read again
// only for a level folder not read before (tests point it elsewhere).
#pragma once

#include <vector>

#include "scenes/level_file.h"

namespace scenes {

// Level i (0-based) at index i, from LevelDirectory().
const std::vector<LevelFile>& Levels();

}  // namespace scenes
