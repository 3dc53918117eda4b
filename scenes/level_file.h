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

// The folder the level files are read from: content/levels in the source
// tree unless set (tests point it at their own files).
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
