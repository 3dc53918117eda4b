// A level's height field made once, at build time, into the content's
// terrain/ folder (tools/groundbake), and read back at a level's load
// instead of being worked out again. Each file is named by a hash of
// everything the height field is made from (the road, its checkpoints,
// bridges and fuel stations, the seed, hills and mountains, the grid), so
// a level file changed or a test's own level simply finds none and the
// ground is made as before. Depends on engine/ (the road, the content root).
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <vector>

#include "scenes/level_file.h"

namespace scenes {

// The grid a level's height field lies on: `resolution` points a side,
// `size` metres across, centred on `centre` (level X, Z).
struct GroundGrid {
  glm::vec2 centre{0.0f};
  int resolution = 0;
  float size = 0.0f;
};

// The grid that holds the level's road with room around it.
GroundGrid GroundGridFor(const LevelFile& file);

// What names a height field: the hash of all it is made from.
uint64_t GroundKey(const LevelFile& file, const GroundGrid& grid);

// terrain/ in the game's content root.
std::filesystem::path GroundFolder();

// The baked heights for `file` on `grid` from `folder`, when a whole one is
// there (resolution squared heights); false otherwise (a damaged file is
// logged and left alone).
bool ReadBakedGround(const std::filesystem::path& folder, const LevelFile& file, const GroundGrid& grid,
                     std::vector<float>& heights);

// Writes the heights for `file` on `grid` into `folder`; false (and a log line) when it cannot.
bool WriteBakedGround(const std::filesystem::path& folder, const LevelFile& file, const GroundGrid& grid,
                      const std::vector<float>& heights);

// Makes the level's height field, as its load would, and writes it into `folder` (tools/groundbake).
bool BakeGround(const LevelFile& file, const std::filesystem::path& folder);

}  // namespace scenes
