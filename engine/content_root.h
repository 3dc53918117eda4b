// The content root: the one folder every piece of the game's content is
// read from at run time (levels/, sounds/, services/, font.atlas, and
// whatever else the build puts beside them). It is found from where the
// running program is, never from where it was built, so an installed
// game or a build tree moved elsewhere plays its own files. Depends on
// nothing but the standard library and the log.
#pragma once

#include <filesystem>

namespace engine {

// Where the content of a program at `executable` lies: the installed data
// folder (<bin>/../share/haulway, as `cmake --install` lays it out), else
// the build tree's content folder (<bin>/../content); empty when neither
// holds the game's levels.
std::filesystem::path FindContentRoot(const std::filesystem::path& executable);

// The running program's content root, found once from /proc/self/exe and
// else from the path the program was started by (SetProgramPath: a
// program whose binary is an interpreter's, as under node); when there is
// none, one log line, and the installed place (each piece then logs what
// it misses).
const std::filesystem::path& ContentRoot();

// The path the program was started by (its argv[0]), before ContentRoot is first asked.
void SetProgramPath(const std::filesystem::path& path);

}  // namespace engine
