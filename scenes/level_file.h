// Level files: one JSON file a level (content/levels/NN.json, written down
// in docs/levels.md), read into plain data, checked, and turned into the
// road the level is built along (engine/road.h). A file that cannot be used is logged
// (file, field, why) and the level falls back to a plain built-in route,
// so a bad file never stops the game. Depends on nlohmann-json and GLM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkpoint_tasks.h"
#include "engine/road.h"

namespace scenes {

struct LevelFile {
  using Task = core::TaskType;
  using Cargo = core::PickupType;

  struct Checkpoint {
    glm::vec2 at{0.0f};
    Task task = Task::Pickup;
    Cargo cargo = Cargo::Wood;
    std::string heading;  // empty: the message box's default heading
    std::string message;
  };
  // Something by the road: `along` metres from its start, `across` metres to the left (negative: right).
  struct Roadside {
    float along = 0.0f, across = 0.0f;
  };

  std::string name;
  std::string biome = "meadow";
  uint32_t seed = 1;
  float hills = 12.0f;      // metres of rolling ground beside the road
  float mountains = 40.0f;  // metres of the ridges further out
  std::vector<glm::vec3> roadPoints;  // x, z, height
  float roadWidth = 9.0f;
  std::vector<Checkpoint> checkpoints;
  std::vector<Roadside> fuelStations, obstacles, animals;
  float fuelConsumptionRate = 1.0f;
  float waitToComplete = 2.0f;
  int32_t completeReward = 500;
  int32_t timeReward = 200;

  bool builtIn = false;  // the plain fallback route, not the file's
  // Filled in from roadPoints, with the bridges and the checkpoints' distances along it.
  std::shared_ptr<const engine::Road> road = std::make_shared<const engine::Road>();
};

// What a level file may hold, so that any level the game accepts builds in
// well under a second and in a few megabytes (docs/levels.md); a file past
// any of these is refused like any other bad file. The shipped levels stay
// far inside them.
struct LevelLimits {
  static constexpr size_t fileBytes = 256 * 1024;
  static constexpr float coordinate = 4000.0f;   // metres: any point's x and z lie within this of the origin
  static constexpr float extent = 4000.0f;       // metres: each side of the box around the road's points
  static constexpr float roadLength = 8000.0f;   // metres along the road
  static constexpr size_t points = 2000;
  static constexpr size_t bridges = 8;
  static constexpr size_t checkpoints = 32;
  static constexpr size_t fuelStations = 16;
  static constexpr size_t obstacles = 64;
  static constexpr size_t animals = 64;
  static constexpr size_t nameBytes = 64;        // the level's name, a checkpoint's heading, any kind's name
  static constexpr size_t messageBytes = 500;    // a checkpoint's message
};

// The folder the level files are read from: levels/ in the game's content
// root unless set (tests point it at their own files).
std::filesystem::path LevelDirectory();
void SetLevelDirectory(std::filesystem::path dir);

// Level `index` (0-based) from `dir`/NN.json; on any fault, logged, the built-in route.
LevelFile LoadLevel(int index, const std::filesystem::path& dir = LevelDirectory());
// Reads one file; nullopt (after one log line naming file, field and why) when it cannot be used.
std::optional<LevelFile> ReadLevelFile(const std::filesystem::path& file);
// The plain route a level falls back to: straight, gentle, two checkpoints.
LevelFile BuiltInLevel(int index);
// The cargo kinds by their names in the files ("wood", "pipes", ...).
const char* CargoKey(LevelFile::Cargo kind);

}  // namespace scenes
