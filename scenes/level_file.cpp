// Level files: parsing and checking.
#include "scenes/level_file.h"

#include <fmt/format.h>


#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/content_root.h"
#include "engine/log.h"
#include "scenes/data_file.h"

namespace scenes {
namespace {

using json = nlohmann::json;
using data::Brief;
using data::Fault;
using data::Field;
using data::Number;
constexpr float kOnRoad = 1.5f;          // a checkpoint this near the centre line is on the road
constexpr const char* kBiomes[] = {"meadow", "pine", "canyon", "snow", "autumn", "quarry"};

// The static is built on the first call, so the content root is not asked for before a level path
// is needed. The reference lets the setter below write to the same path that the getter reads.
std::filesystem::path& Directory() {
  static std::filesystem::path dir = engine::ContentRoot() / "levels";
  return dir;
}

// The limit counts bytes, not letters, so text outside ASCII reaches it sooner. An empty text
// passes; where that is not allowed, as for the level's name, the caller checks it.
std::string Text(const json& value, const std::string& field, size_t most = LevelLimits::nameBytes) {
  if (!value.is_string()) throw Fault{field, "is not a text"};
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > most) throw Fault{field, fmt::format("is {} bytes long, more than {}", text.size(), most)};
  return text;
}

// A list of at most `most` entries.
const json& List(const json& value, const std::string& field, size_t most) {
  if (!value.is_array()) throw Fault{field, "is not a list"};
  if (value.size() > most) throw Fault{field, fmt::format("has {} entries, more than {}", value.size(), most)};
  return value;
}

float Coordinate(const json& value, const std::string& field) {
  return Number(value, field, -LevelLimits::coordinate, LevelLimits::coordinate);
}

glm::vec2 Point2(const json& value, const std::string& field) {
  if (!value.is_array() || value.size() != 2) throw Fault{field, "is not a pair [x, z]"};
  return {Coordinate(value[0], field + "[0]"), Coordinate(value[1], field + "[1]")};
}

// Tries the kinds with values 0 to 4 against their CargoKey names. The 5 has to match the cases in
// CargoKey: a new kind left out of this count could not be read from a file.
std::optional<LevelFile::Cargo> CargoByKey(const std::string& key) {
  for (int i = 0; i < 5; ++i)
    if (key == CargoKey(static_cast<LevelFile::Cargo>(i))) return static_cast<LevelFile::Cargo>(i);
  return std::nullopt;
}

// A missing key gives an empty list, so these props are optional. `length` is that of the finished
// curve, so the road has to be built before this is called. `path` ends in a dot, which makes a
// fault name a field such as "animals[2].along".
std::vector<LevelFile::Roadside> Roadsides(const json& root, const char* key, size_t most, float length) {
  std::vector<LevelFile::Roadside> out;
  if (!root.contains(key)) return out;
  const json& list = List(root.at(key), key, most);
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string path = fmt::format("{}[{}].", key, i);
    LevelFile::Roadside r;
    r.along = Number(Field(list[i], path, "along"), path + "along", 0.0f, length);
    r.across = Number(Field(list[i], path, "across"), path + "across", -60.0f, 60.0f);
    out.push_back(r);
  }
  return out;
}

// Works from the top down and stops at the first Fault, so one problem is reported per file. The
// order matters: bridges, checkpoints and roadside props are all checked against the road, which
// must exist by then.
LevelFile Parse(const json& root) {
  if (!root.is_object()) throw Fault{"(top)", "is not an object"};
  LevelFile level;
  level.name = Text(Field(root, "", "name"), "name");
  if (level.name.empty()) throw Fault{"name", "is empty"};

  const json& land = Field(root, "", "landscape");
  level.biome = Text(Field(land, "landscape.", "biome"), "landscape.biome");
  if (std::none_of(std::begin(kBiomes), std::end(kBiomes), [&](const char* b) { return level.biome == b; }))
    throw Fault{"landscape.biome", fmt::format("\"{}\" is not a known landscape", level.biome)};
  level.seed = static_cast<uint32_t>(Number(Field(land, "landscape.", "seed"), "landscape.seed", 0.0f, 1e9f));
  level.hills = Number(Field(land, "landscape.", "hills"), "landscape.hills", 0.0f, 60.0f);
  level.mountains = Number(Field(land, "landscape.", "mountains"), "landscape.mountains", 0.0f, 200.0f);

  const json& road = Field(root, "", "road");
  level.roadWidth = Number(Field(road, "road.", "width"), "road.width", 5.0f, 20.0f);
  const json& points = Field(road, "road.", "points");
  if (!points.is_array() || points.size() < 2) throw Fault{"road.points", "needs at least two points"};
  // Called only for its upper limit; the lower one is checked just above.
  List(points, "road.points", LevelLimits::points);
  // The corners start inside out, at the largest and smallest coordinates allowed, so the first
  // point sets both.
  glm::vec2 lo(LevelLimits::coordinate), hi(-LevelLimits::coordinate);
  float chords = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string path = fmt::format("road.points[{}]", i);
    const json& p = points[i];
    if (!p.is_array() || p.size() != 3) throw Fault{path, "is not [x, z, height]"};
    level.roadPoints.push_back({Coordinate(p[0], path + "[0]"), Coordinate(p[1], path + "[1]"),
                                Number(p[2], path + "[2]", -500.0f, 500.0f)});
    // roadPoints holds x, z, height, so the first two parts are the place on the ground plane.
    const glm::vec2 at(level.roadPoints[i]);
    lo = glm::min(lo, at);
    hi = glm::max(hi, at);
    if (i == 0) continue;
    // Measured on the ground plane: two points in a row at the same x and z are refused even if
    // their heights differ. A road may still return to an earlier place, since just the point
    // before is compared.
    const float step = glm::distance(at, glm::vec2(level.roadPoints[i - 1]));
    if (step < 0.5f) throw Fault{path, "lies on the point before it"};
    chords += step;
  }
  // The ground is built over the box around the road, and the road's
  // samples, props and barriers grow with its length: both are bounded
  // before anything is built. The curve is never shorter than its chords.
  const glm::vec2 box = hi - lo;
  // The coordinate limit alone would let a road reach from -4000 to 4000. Points at x = -2500 and
  // x = 2500 each pass it, but their 5000 m span is refused here.
  if (std::max(box.x, box.y) > LevelLimits::extent)
    throw Fault{"road.points", fmt::format("span {:.1f} m by {:.1f} m, more than {} m across", box.x, box.y,
                                           LevelLimits::extent)};
  const auto tooLong = [](float metres) {
    return Fault{"road", fmt::format("is {:.1f} m long, more than {} m", metres, LevelLimits::roadLength)};
  };
  // The cheap test comes first, before a curve is built from the points. Bends can still add
  // length: chords of 7950 m pass here, and a curve of 8010 m through them is refused by the
  // second test.
  if (chords > LevelLimits::roadLength) throw tooLong(chords);
  auto built = std::make_shared<engine::Road>(engine::Road::Through(level.roadPoints, level.roadWidth));
  engine::Road& line = *built;
  // level.road points to the same object as `line`, but as const. Bridges and checkpoints added
  // through `line` further down therefore show up in the level, while its users cannot change the
  // road.
  level.road = built;
  const float length = line.Length();
  if (length > LevelLimits::roadLength) throw tooLong(length);
  if (road.contains("bridges")) {
    const json& bridges = List(road.at("bridges"), "road.bridges", LevelLimits::bridges);
    for (size_t i = 0; i < bridges.size(); ++i) {
      const std::string path = fmt::format("road.bridges[{}].", i);
      engine::Road::Span span;
      span.from = Number(Field(bridges[i], path, "from"), path + "from", 0.0f, length);
      // A bridge is at least 4 m long. On a 300 m road, one starting at 298 would have to end at
      // 302 or later, so no end fits.
      span.to = Number(Field(bridges[i], path, "to"), path + "to", span.from + 4.0f, length);
      if (bridges[i].contains("width"))
        span.width = Number(bridges[i].at("width"), path + "width", 4.5f, level.roadWidth);
      line.AddBridge(span);
    }
  }

  const json& checkpoints = Field(root, "", "checkpoints");
  if (!checkpoints.is_array() || checkpoints.empty()) throw Fault{"checkpoints", "needs at least one checkpoint"};
  List(checkpoints, "checkpoints", LevelLimits::checkpoints);
  // Below zero, so that a first checkpoint at 0 m still counts as further on.
  float previous = -1.0f;
  for (size_t i = 0; i < checkpoints.size(); ++i) {
    const std::string path = fmt::format("checkpoints[{}].", i);
    const json& c = checkpoints[i];
    LevelFile::Checkpoint cp;
    cp.at = Point2(Field(c, path, "at"), path + "at");
    const std::string task = Text(Field(c, path, "task"), path + "task");
    // Cargo is read just for a pickup. A drop keeps the default kind, and a cargo written on it is
    // ignored.
    if (task == "pickup") {
      cp.task = LevelFile::Task::Pickup;
      const std::string cargo = Text(Field(c, path, "cargo"), path + "cargo");
      const auto kind = CargoByKey(cargo);
      if (!kind) throw Fault{path + "cargo", fmt::format("\"{}\" is not a cargo kind", cargo)};
      cp.cargo = *kind;
    } else if (task == "drop") {
      cp.task = LevelFile::Task::Drop;
    } else {
      throw Fault{path + "task", fmt::format("\"{}\" is neither pickup nor drop", task)};
    }
    // The key must be there, but its text may be empty, which picks the default heading.
    cp.heading = Text(Field(c, path, "heading"), path + "heading");
    cp.message = Text(Field(c, path, "message"), path + "message", LevelLimits::messageBytes);
    const auto near = line.Nearest(cp.at, 200.0f);
    if (!near || near->distance > kOnRoad)
      throw Fault{path + "at", near ? fmt::format("is {:.1f} m off the road", near->distance) : "is off the road"};
    // The distance is that of the nearest road sample, not of the exact spot in the file. Two
    // checkpoints that fall on the same sample come out equal, and the second is refused.
    const float along = line.Samples()[near->index].s;
    if (along <= previous) throw Fault{path + "at", "comes before the checkpoint ahead of it along the road"};
    previous = along;
    // Added to the road and to the level's list in the same pass: BuildLevel takes the place from
    // one and AddLevelGameplay the task from the other, by the same index.
    line.AddCheckpoint(along);
    level.checkpoints.push_back(cp);
  }
  level.fuelStations = Roadsides(root, "fuelStations", LevelLimits::fuelStations, length);
  level.obstacles = Roadsides(root, "obstacles", LevelLimits::obstacles, length);
  level.animals = Roadsides(root, "animals", LevelLimits::animals, length);

  level.fuelConsumptionRate = Number(Field(root, "", "fuelConsumptionRate"), "fuelConsumptionRate", 0.01f, 20.0f);
  level.waitToComplete = Number(Field(root, "", "waitToComplete"), "waitToComplete", 0.0f, 60.0f);
  // The cast drops any fraction, so 250.9 becomes 250.
  level.completeReward = static_cast<int32_t>(Number(Field(root, "", "completeReward"), "completeReward", 0.0f, 1e6f));
  level.timeReward = static_cast<int32_t>(Number(Field(root, "", "timeReward"), "timeReward", 0.0f, 1e6f));
  return level;
}

}  // namespace

std::filesystem::path LevelDirectory() { return Directory(); }
// Levels() keeps what it read for each folder, so going back to an earlier folder does not read
// its files again.
void SetLevelDirectory(std::filesystem::path dir) { Directory() = std::move(dir); }

const char* CargoKey(LevelFile::Cargo kind) {
  switch (kind) {
    case LevelFile::Cargo::Wood: return "wood";
    case LevelFile::Cargo::Pipes: return "pipes";
    case LevelFile::Cargo::Barrels: return "barrels";
    case LevelFile::Cargo::Rocks: return "rocks";
    case LevelFile::Cargo::Haystacks: return "haystacks";
  }
  // Reached just for a value outside the enum, so callers always get a usable text.
  return "wood";
}

std::optional<LevelFile> ReadLevelFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  // Logs the reason and yields the empty result in one step. A level that was partly filled in
  // when the fault came is dropped with it.
  const auto refuse = [&](std::string_view field, std::string_view why) {
    engine::LogError("level", name, fmt::format("{}: {}; using the built-in route", field, why));
    return std::nullopt;
  };
  // Whatever goes wrong while reading a file is the file's fault, the
  // parser's own complaints (a number too large for a double is one) included.
  try {
    const std::string text = data::ReadText(file, LevelLimits::fileBytes);
    json root;
    // The inner try gives bad JSON its own wording. Exceptions thrown later, while the parsed
    // values are read, go to the outer handlers.
    try {
      root = json::parse(text);
    } catch (const json::exception& error) {
      return refuse("(file)", fmt::format("does not parse ({})", Brief(error.what())));
    }
    return Parse(root);
  } catch (const Fault& fault) {
    return refuse(fault.field, fault.why);
  } catch (const std::exception& error) {
    return refuse("(file)", Brief(error.what()));
  }
}

// Made in code without going through Parse, so its values have to keep the same rules by hand.
// Between levels just the name and the seed differ: index 0 gives "Level 1" and seed 3, index 1
// gives "Level 2" and seed 10.
LevelFile BuiltInLevel(int index) {
  LevelFile level;
  level.name = fmt::format("Level {}", index + 1);
  level.builtIn = true;
  level.seed = static_cast<uint32_t>(index * 7 + 3);
  level.hills = 10.0f;
  level.mountains = 30.0f;
  level.roadPoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 120.0f, 0.0f}, {0.0f, 240.0f, 0.0f}, {0.0f, 300.0f, 0.0f}};
  auto road = std::make_shared<engine::Road>(engine::Road::Through(level.roadPoints, level.roadWidth));
  // These two distances must match the checkpoints below in number, order and place. The road runs
  // straight along z from 0, so 120 m along it is the point (0, 120).
  road->AddCheckpoint(120.0f);
  road->AddCheckpoint(240.0f);
  level.road = road;
  LevelFile::Checkpoint load;
  load.at = {0.0f, 120.0f};
  load.task = LevelFile::Task::Pickup;
  load.cargo = LevelFile::Cargo::Wood;
  load.heading = "Pickup";
  load.message = "Drive into the marked yard to load the logs.";
  LevelFile::Checkpoint drop;
  drop.at = {0.0f, 240.0f};
  drop.task = LevelFile::Task::Drop;
  // The heading stays empty here, so the message box shows its default one.
  drop.message = "Deliver your load to the marked yard to unload it.";
  level.checkpoints = {load, drop};
  // Distance along, then offset: the station stands 9 m to the left at 60 m, the obstacle 10 m to
  // the right at 80 m.
  level.fuelStations = {{60.0f, 9.0f}};
  level.obstacles = {{80.0f, -10.0f}};
  level.animals = {{180.0f, 7.5f}};
  level.fuelConsumptionRate = 1.0f;
  return level;
}

// File numbers start at 1 and have at least two digits: index 0 reads 01.json and index 19 reads
// 20.json.
LevelFile LoadLevel(int index, const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / fmt::format("{:02}.json", index + 1);
  if (auto level = ReadLevelFile(file)) return *std::move(level);
  return BuiltInLevel(index);
}

}  // namespace scenes
