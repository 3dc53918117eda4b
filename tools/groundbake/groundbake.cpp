// groundbake LEVELS_DIR OUT_DIR: makes every level's height field as its
// load would and writes it into OUT_DIR (the build's content/terrain/),
// where a level's load reads it instead of working it out again.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "scenes/ground_cache.h"
#include "scenes/level_file.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: groundbake LEVELS_DIR OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path levels = argv[1], out = argv[2];
  for (int index = 0; index < scenes::kLevelCount; ++index) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.json", index + 1);
    const std::filesystem::path path = levels / name;
    const std::optional<scenes::LevelFile> file = scenes::ReadLevelFile(path);
    if (!file) {
      std::fprintf(stderr, "groundbake: %s cannot be read\n", path.c_str());
      return 1;
    }
    if (!scenes::BakeGround(*file, out)) return 1;
  }
  return 0;
}
