// The levels, read once.
#include "scenes/levels.h"

#include <map>

#include "scenes/scenes.h"

namespace scenes {

const std::vector<LevelFile>& Levels() {
  // By folder; entries are never dropped, so what a caller holds stays valid.
  static std::map<std::filesystem::path, std::vector<LevelFile>> read;
  const std::filesystem::path dir = LevelDirectory();
  auto it = read.find(dir);
  if (it == read.end()) {
    std::vector<LevelFile> files;
    for (int i = 0; i < kLevelCount; ++i) files.push_back(LoadLevel(i, dir));
    it = read.emplace(dir, std::move(files)).first;
  }
  return it->second;
}

}  // namespace scenes
