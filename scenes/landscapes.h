// Landscapes: how each of the six landscapes looks (ground and rock
// colours, tree kinds and colours, how densely trees and rocks stand, the
// sky, fog and sunlight), read from content/levels/landscapes.json (written down
// in docs/levels.md) once per process. A file that cannot be used is logged
// once (file, field, why) and the game uses its built-in looks, so a bad
// file never stops the game.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>

namespace scenes {

struct LandscapeLook {
  glm::vec4 ground{1.0f}, rock{1.0f};
  glm::vec4 leaves[3] = {glm::vec4(1.0f), glm::vec4(1.0f), glm::vec4(1.0f)};
  float conifers = 0.0f;  // share of trees that are conifers
  float trees = 0.0f;     // trees per 100 m of road
  float rocks = 0.0f;     // rocks per 100 m of road
  bool cactus = false;    // desert plants instead of trees
  bool snowCaps = false;  // white tops on the crowns
  glm::vec4 sky{1.0f}, fog{1.0f}, sun{1.0f};
  glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};
};
using Landscapes = std::map<std::string, LandscapeLook>;

// The landscapes file: levels/landscapes.json in the content root unless set (tests point it at their own).
std::filesystem::path LandscapesFile();
void SetLandscapesFile(std::filesystem::path file);

// The look of landscape `name` (from the file, read on first use; an unknown name: the meadow's).
const LandscapeLook& LandscapeNamed(const std::string& name);
// Reads a landscapes file; nullopt (after one log line naming file, field and why) when it cannot be used.
std::optional<Landscapes> ReadLandscapesFile(const std::filesystem::path& file);
// The looks the game falls back to.
const Landscapes& BuiltInLandscapes();

}  // namespace scenes
