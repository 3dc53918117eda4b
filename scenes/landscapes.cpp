// Landscapes: the file, its checks and the built-in looks.
#include "scenes/landscapes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content_root.h"
#include "engine/log.h"
#include "scenes/data_file.h"

namespace scenes {
namespace {

using json = nlohmann::json;
using data::Fault;
using data::Field;
using data::Number;
// The names a file must hold, no more and no fewer. BuiltInLandscapes needs an entry for each of
// them too: a name added only here would show the meadow whenever the built-in looks are in use.
constexpr const char* kNames[] = {"meadow", "pine", "canyon", "snow", "autumn", "quarry"};
constexpr std::size_t kMaxFileBytes = 256 * 1024;  // six looks fit in a few kilobytes

// The one place the path is kept. It is returned by reference so that SetLandscapesFile can assign
// through it, and the default is worked out on the first call rather than at static
// initialisation.
std::filesystem::path& File() {
  static std::filesystem::path file = engine::ContentRoot() / "levels" / "landscapes.json";
  return file;
}

// Strict about type: 0, 1 and "true" in quotes are refused, not converted.
bool Flag(const json& value, const std::string& field) {
  if (!value.is_boolean()) throw Fault{field, "is neither true nor false"};
  return value.get<bool>();
}

// Reads three numbers, each held to the range lo to hi. `what` completes the log message, as in
// "is not a colour [red, green, blue]". The size is checked first because indexing past the end of
// a const json array is undefined.
glm::vec3 Triple(const json& value, const std::string& field, float lo, float hi, const char* what) {
  if (!value.is_array() || value.size() != 3) throw Fault{field, fmt::format("is not {}", what)};
  return {Number(value[0], field + "[0]", lo, hi), Number(value[1], field + "[1]", lo, hi),
          Number(value[2], field + "[2]", lo, hi)};
}

// Takes exactly three channels from 0 to 1 and sets alpha to 1, so a list with a fourth value is
// refused.
glm::vec4 Colour(const json& value, const std::string& field) {
  return glm::vec4(Triple(value, field, 0.0f, 1.0f, "a colour [red, green, blue]"), 1.0f);
}

// Builds one look and throws Fault at the first bad field. `path` has to end in a dot, because
// field names are appended straight to it: "landscapes.snow." gives "landscapes.snow.sky".
LandscapeLook Look(const json& land, const std::string& path) {
  // The fault concerns the object itself, so the trailing dot is cut off: "landscapes.snow." is
  // reported as "landscapes.snow".
  if (!land.is_object()) throw Fault{path.substr(0, path.size() - 1), "is not an object"};
  LandscapeLook look;
  look.ground = Colour(Field(land, path, "ground"), path + "ground");
  look.rock = Colour(Field(land, path, "rock"), path + "rock");
  const json& leaves = Field(land, path, "leaves");
  if (!leaves.is_array() || leaves.size() != 3) throw Fault{path + "leaves", "is not a list of three colours"};
  // Indexes add up in the reported field: a bad blue value in the second colour of pine is named
  // "landscapes.pine.leaves[1][2]".
  for (size_t i = 0; i < 3; ++i) look.leaves[i] = Colour(leaves[i], fmt::format("{}leaves[{}]", path, i));
  look.conifers = Number(Field(land, path, "conifers"), path + "conifers", 0.0f, 1.0f);
  look.trees = Number(Field(land, path, "trees"), path + "trees", 0.0f, 200.0f);
  look.rocks = Number(Field(land, path, "rocks"), path + "rocks", 0.0f, 50.0f);
  look.cactus = Flag(Field(land, path, "cactus"), path + "cactus");
  look.snowCaps = Flag(Field(land, path, "snowCaps"), path + "snowCaps");
  look.sky = Colour(Field(land, path, "sky"), path + "sky");
  look.fog = Colour(Field(land, path, "fog"), path + "fog");
  look.sun = Colour(Field(land, path, "sun"), path + "sun");
  look.sunDirection = Triple(Field(land, path, "sunDirection"), path + "sunDirection", -1.0f, 1.0f, "a direction [x, y, z]");
  // The vector points the way the light travels, so y must be -0.1 or lower; 0 (level) and -0.05
  // are refused. Its length is neither checked nor normalised here.
  if (look.sunDirection.y > -0.1f) throw Fault{path + "sunDirection", "does not point down from the sky"};
  return look;
}

// All or nothing: one fault anywhere abandons the whole map, so looks from the file are never
// mixed with built-in ones.
Landscapes Parse(const json& root) {
  if (!root.is_object()) throw Fault{"(top)", "is not an object"};
  const json& lands = Field(root, "", "landscapes");
  if (!lands.is_object()) throw Fault{"landscapes", "is not an object"};
  Landscapes out;
  for (const auto& item : lands.items()) {
    const std::string& name = item.key();  // a plain name: a lambda may not take a structured binding before clang 16
    const json& land = item.value();
    if (std::none_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; }))
      throw Fault{"landscapes." + name, "is not a known landscape"};
    out[name] = Look(land, "landscapes." + name + ".");
  }
  // The loop above let in known names only, so once this one passes, the map holds exactly the
  // names in kNames. An empty "landscapes" object fails here on "meadow", the first in the list.
  for (const char* name : kNames)
    if (!out.count(name)) throw Fault{std::string("landscapes.") + name, "is missing"};
  return out;
}

// Fills a look from compiled-in values without the range checks Look makes. Several neighbouring
// parameters share a type, so the compiler won't notice swapped arguments, such as trees and
// rocks.
LandscapeLook BuiltIn(glm::vec3 ground, glm::vec3 rock, glm::vec3 a, glm::vec3 b, glm::vec3 c, float conifers, float trees,
                      float rocks, bool cactus, bool snowCaps, glm::vec3 sky, glm::vec3 fog, glm::vec3 sun, glm::vec3 sunDirection) {
  LandscapeLook look;
  look.ground = glm::vec4(ground, 1.0f);
  look.rock = glm::vec4(rock, 1.0f);
  look.leaves[0] = glm::vec4(a, 1.0f);
  look.leaves[1] = glm::vec4(b, 1.0f);
  look.leaves[2] = glm::vec4(c, 1.0f);
  look.conifers = conifers;
  look.trees = trees;
  look.rocks = rocks;
  look.cactus = cactus;
  look.snowCaps = snowCaps;
  look.sky = glm::vec4(sky, 1.0f);
  look.fog = glm::vec4(fog, 1.0f);
  look.sun = glm::vec4(sun, 1.0f);
  look.sunDirection = sunDirection;
  return look;
}

// Read once per process, and again only if the file is pointed elsewhere.
const Landscapes& Loaded() {
  static std::filesystem::path readFrom;
  static std::optional<Landscapes> looks;
  // Only the path is compared, so edits to the same file on disk go unnoticed while the process
  // runs.
  if (!looks || readFrom != File()) {
    readFrom = File();
    looks = ReadLandscapesFile(readFrom);
    // The fallback is stored like a good result, so a bad file is read and logged once, not on
    // every lookup.
    if (!looks) looks = BuiltInLandscapes();
  }
  return *looks;
}

}  // namespace

std::filesystem::path LandscapesFile() { return File(); }
// Nothing is read here; the next LandscapeNamed call sees the changed path and reloads. That
// replaces the stored map, so references returned earlier must not be used afterwards.
void SetLandscapesFile(std::filesystem::path file) { File() = std::move(file); }

const Landscapes& BuiltInLandscapes() {
  static const Landscapes looks{
      {"meadow", BuiltIn({0.36f, 0.55f, 0.23f}, {0.5f, 0.48f, 0.45f}, {0.3f, 0.52f, 0.19f}, {0.22f, 0.45f, 0.17f},
                         {0.38f, 0.55f, 0.2f}, 0.35f, 45.0f, 3.0f, false, false, {0.36f, 0.58f, 0.86f},
                         {0.74f, 0.82f, 0.9f}, {1.0f, 0.96f, 0.88f}, {-0.45f, -0.8f, -0.4f})},
      {"pine", BuiltIn({0.22f, 0.37f, 0.18f}, {0.4f, 0.4f, 0.4f}, {0.12f, 0.28f, 0.14f}, {0.1f, 0.24f, 0.12f},
                       {0.16f, 0.32f, 0.16f}, 0.95f, 80.0f, 3.0f, false, false, {0.32f, 0.5f, 0.72f}, {0.6f, 0.7f, 0.74f},
                       {0.95f, 0.95f, 0.88f}, {-0.3f, -0.75f, 0.55f})},
      {"canyon", BuiltIn({0.78f, 0.56f, 0.34f}, {0.66f, 0.33f, 0.2f}, {0.3f, 0.45f, 0.2f}, {0.36f, 0.5f, 0.24f},
                         {0.45f, 0.42f, 0.22f}, 0.0f, 10.0f, 8.0f, true, false, {0.42f, 0.6f, 0.85f},
                         {0.92f, 0.8f, 0.64f}, {1.0f, 0.9f, 0.72f}, {0.5f, -0.75f, -0.3f})},
      {"snow", BuiltIn({0.88f, 0.9f, 0.94f}, {0.42f, 0.44f, 0.5f}, {0.12f, 0.26f, 0.18f}, {0.1f, 0.22f, 0.16f},
                       {0.14f, 0.3f, 0.2f}, 1.0f, 40.0f, 3.0f, false, true, {0.5f, 0.6f, 0.75f}, {0.82f, 0.86f, 0.92f},
                       {0.9f, 0.93f, 1.0f}, {-0.2f, -0.6f, -0.75f})},
      {"autumn", BuiltIn({0.5f, 0.47f, 0.24f}, {0.48f, 0.42f, 0.36f}, {0.85f, 0.42f, 0.1f}, {0.75f, 0.2f, 0.1f},
                         {0.9f, 0.7f, 0.15f}, 0.2f, 55.0f, 3.0f, false, false, {0.4f, 0.55f, 0.78f}, {0.86f, 0.76f, 0.64f},
                         {1.0f, 0.84f, 0.62f}, {0.7f, -0.45f, -0.4f})},
      {"quarry", BuiltIn({0.52f, 0.49f, 0.43f}, {0.64f, 0.63f, 0.6f}, {0.3f, 0.42f, 0.22f}, {0.34f, 0.4f, 0.24f},
                         {0.28f, 0.36f, 0.2f}, 0.5f, 12.0f, 8.0f, false, false, {0.45f, 0.56f, 0.7f},
                         {0.78f, 0.76f, 0.72f}, {1.0f, 0.95f, 0.86f}, {-0.5f, -0.7f, 0.3f})},
  };
  return looks;
}

const LandscapeLook& LandscapeNamed(const std::string& name) {
  const Landscapes& looks = Loaded();
  const auto it = looks.find(name);
  // at() cannot throw here: Parse insists on "meadow" and the built-in map contains it.
  return it != looks.end() ? it->second : looks.at("meadow");
}

// Always reads afresh and leaves the looks kept by Loaded untouched.
std::optional<Landscapes> ReadLandscapesFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  try {
    return Parse(json::parse(data::ReadText(file, kMaxFileBytes)));
  } catch (const Fault& fault) {
    engine::LogError("landscapes", name, fmt::format("{}: {}; using the built-in looks", fault.field, fault.why));
  } catch (const std::exception& error) {
    engine::LogError("landscapes", name, fmt::format("(file): {}; using the built-in looks", data::Brief(error.what())));
  }
  return std::nullopt;
}

}  // namespace scenes
