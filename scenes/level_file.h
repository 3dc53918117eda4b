// Level files: one JSON file a level (content/levels/NN.json, written down
// in docs/levels.md), read into plain data, checked, and turned into the
// road the level is built along. A file that cannot be used is logged
// (file, field, why) and the level falls back to a plain built-in route,
// so a bad file never stops the game. Depends on nlohmann-json and GLM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/pickup_system.h"

namespace scenes {

// The road's centre line, sampled every couple of metres along a smooth
// curve through the level's control points, with its height.
class LevelRoad {
 public:
  struct Sample {
    glm::vec2 at;     // level X, Z
    float height;     // metres
    float s;          // metres along the road from its start
  };
  struct Near {
    size_t index;     // nearest sample
    float distance;   // metres from the centre line, on the ground plane
  };

  LevelRoad() = default;
  // A centripetal Catmull-Rom curve through `points` (x, z, height).
  explicit LevelRoad(const std::vector<glm::vec3>& points, float width);

  const std::vector<Sample>& Samples() const { return samples; }
  float Length() const { return samples.empty() ? 0.0f : samples.back().s; }
  float Width() const { return width; }
  // The point `s` metres along, with its height, and the direction of travel there.
  glm::vec3 At(float s) const;
  glm::vec2 Direction(float s) const;
  // The nearest bit of the centre line within `radius` metres, if any.
  std::optional<Near> Nearest(glm::vec2 p, float radius) const;
  // Steepest grade (rise over run) over any 20 m, and the tightest radius of any 20 m arc.
  float MaxGrade() const;
  float MinRadius() const;

 private:
  std::vector<Sample> samples;
  float width = 9.0f;
  // Samples bucketed on a grid of cells, for the nearest-point question.
  float cell = 16.0f;
  glm::ivec2 origin{0}, cells{0};
  std::vector<std::vector<uint32_t>> buckets;
  size_t IndexAt(float s) const;
};

struct LevelFile {
  using Task = gameplay::PickupSystem::TaskType;
  using Cargo = gameplay::PickupSystem::PickupType;

  struct Checkpoint {
    glm::vec2 at{0.0f};
    Task task = Task::Pickup;
    Cargo cargo = Cargo::Wood;
    std::string heading;  // empty: the message box's default heading
    std::string message;
    float along = 0.0f;   // filled in: metres down the road
  };
  // Something by the road: `along` metres from its start, `across` metres to the left (negative: right).
  struct Roadside {
    float along = 0.0f, across = 0.0f;
  };
  struct Span {
    float from = 0.0f, to = 0.0f;  // metres along the road
    float width = 0.0f;            // a bridge's deck between its rails; 0: the road's width
  };

  std::string name;
  std::string biome = "meadow";
  uint32_t seed = 1;
  float hills = 12.0f;      // metres of rolling ground beside the road
  float mountains = 40.0f;  // metres of the ridges further out
  std::vector<glm::vec3> roadPoints;  // x, z, height
  float roadWidth = 9.0f;
  std::vector<Span> bridges;
  std::vector<Checkpoint> checkpoints;
  std::vector<Roadside> fuelStations, obstacles, animals;
  float fuelConsumptionRate = 1.0f;
  float waitToComplete = 2.0f;
  int32_t completeReward = 500;
  int32_t timeReward = 200;

  bool builtIn = false;  // the plain fallback route, not the file's
  LevelRoad road;        // filled in from roadPoints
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
