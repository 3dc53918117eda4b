// Level files: every shipped level reads without a complaint and keeps the
// promises of the design (a curve from a short meadow drive to a long
// summit run, landscapes, cargo, rewards, roads a truck can drive); a bad
// file is logged with its field and the level falls back to the built-in
// route, as is a damaged one or one past the limits of the format (while a
// level at every limit at once still plays); a level of one checkpoint
// completes after that one task.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "gameplay_run.h"
#include "scenes/level_file.h"

namespace {

namespace fs = std::filesystem;
using scenes::LevelFile;

// A folder of level files for one test, removed after it.
class LevelFolder {
 public:
  // The process id keeps parallel test runs apart and the counter keeps folders within one run
  // apart. A name used twice could bring back levels already kept in memory for that folder.
  LevelFolder() : dir(fs::temp_directory_path() / ("haulway_levels_" + std::to_string(::getpid()) + "_" + std::to_string(counter++))) {
    fs::create_directories(dir);
  }
  ~LevelFolder() {
    // Removal errors are dropped, since a throw from a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // Writes the text under the name the loader looks for, with two digits: 1 gives 01.json and 20
  // gives 20.json. The / binds tighter than +=, so the ending is added to the joined path without
  // a separator. The number counts from 1, while LoadLevel counts from 0.
  void Write(int number, const std::string& text) const {
    std::ofstream(dir / (number < 10 ? "0" + std::to_string(number) : std::to_string(number)) += ".json") << text;
  }
  fs::path dir;

 private:
  // Shared by the whole test program, so it goes on counting from one test to the next.
  static inline int counter = 0;
};

// A small good level: a straight 300 m road with a pickup and a drop on it.
std::string LevelText(const std::string& checkpoints = R"([
    {"at": [0, 100], "task": "pickup", "cargo": "rocks", "heading": "Pickup", "message": "Load up."},
    {"at": [0, 200], "task": "drop", "heading": "", "message": "Unload."}])",
                  const std::string& name = "\"Test Road\"") {
  // Both arguments are pasted in as raw JSON. That is why the default name carries its own quotes,
  // and why passing 42 gives a name that is a number.
  return R"({"name": )" + name + R"(,
  "landscape": {"biome": "quarry", "seed": 5, "hills": 10, "mountains": 20},
  "road": {"width": 9, "points": [[0, 0, 0], [0, 150, 3], [0, 300, 3]]},
  "checkpoints": )" + checkpoints + R"(,
  "fuelStations": [{"along": 40, "across": 9}], "obstacles": [], "animals": [],
  "fuelConsumptionRate": 1.5, "waitToComplete": 2, "completeReward": 900, "timeReward": 100})";
}

// The loader logs what it refuses, so each line caught here is reported as a failure of its own
// with its text.
TEST(LevelFiles, EveryShippedLevelReadsWithoutAComplaint) {
  engine::LogCapture log;
  for (int i = 0; i < 20; ++i) {
    const LevelFile level = scenes::LoadLevel(i);
    EXPECT_FALSE(level.builtIn) << "level " << i + 1;
  }
  for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
}

// Walks the levels in order, carrying the last level's pay along and tallying landscapes, cargo
// kinds and multi-pickup drops; the tallies are checked after the loop.
TEST(LevelFiles, TheTwentyLevelsRiseInLengthStopsAndRewardOnRoadsATruckCanDrive) {
  std::set<std::string> biomes;
  std::map<LevelFile::Cargo, int> cargo;
  int dropsAfterSeveralPickups = 0;
  int32_t lastPay = 0;
  for (int i = 0; i < 20; ++i) {
    const LevelFile level = scenes::LoadLevel(i);
    SCOPED_TRACE(level.name);
    biomes.insert(level.biome);
    // Pickups since the last drop. For pickup, pickup, drop it reaches 2, the drop counts as one
    // after several pickups, and it goes back to 0.
    int loaded = 0;
    for (const LevelFile::Checkpoint& cp : level.checkpoints) {
      if (cp.task == LevelFile::Task::Pickup) {
        ++cargo[cp.cargo];
        ++loaded;
      } else {
        EXPECT_GE(loaded, 1) << "a drop with nothing loaded";
        // The comparison adds 1 when true and 0 when false.
        dropsAfterSeveralPickups += loaded >= 2;
        loaded = 0;
      }
    }
    // What the scripts' drive-to station, ground-obstacle and hit-animal find on every level.
    EXPECT_FALSE(level.fuelStations.empty());
    EXPECT_FALSE(level.obstacles.empty());
    EXPECT_FALSE(level.animals.empty());
    const int32_t pay = level.completeReward + level.timeReward;
    // Strictly more than the level before; as lastPay starts at 0, the first level must pay
    // something too.
    EXPECT_GT(pay, lastPay) << "rewards grow with the level";
    lastPay = pay;
    EXPECT_LE(level.road->MaxGrade(), 0.13f);
    EXPECT_GE(level.road->MinRadius(), 12.0f);
    if (i > 0) {
      // A level may be up to a tenth shorter than the one before: after 1000 m, 900 m still
      // passes.
      EXPECT_GE(level.road->Length(), scenes::LoadLevel(i - 1).road->Length() * 0.9f);
    }
  }
  const LevelFile first = scenes::LoadLevel(0), last = scenes::LoadLevel(19);
  // The first level may be 450 to 750 m long, and the last 3700 to 4300 m.
  EXPECT_NEAR(first.road->Length(), 600.0f, 150.0f);
  EXPECT_EQ(first.checkpoints.size(), 2u);
  EXPECT_NEAR(last.road->Length(), 4000.0f, 300.0f);
  EXPECT_EQ(last.checkpoints.size(), 8u);
  // Checked before front() is used, though as an EXPECT it does not stop the test by itself.
  EXPECT_FALSE(last.road->Bridges().empty());
  EXPECT_GT(last.road->Bridges().front().width, 0.0f);
  EXPECT_LT(last.road->Bridges().front().width, last.roadWidth);
  EXPECT_GE(biomes.size(), 5u);
  // Indexing the map adds a zero for a kind no level uses, so such a kind fails the check rather
  // than throwing.
  for (int k = 0; k < 5; ++k) EXPECT_GE(cargo[static_cast<LevelFile::Cargo>(k)], 3) << "cargo kind " << k;
  EXPECT_GE(dropsAfterSeveralPickups, 3);
}

// Each case breaks one thing in an otherwise good level, and the line logged must name the file,
// the field and the complaint.
TEST(LevelFiles, ABadFileIsLoggedWithItsFieldAndTheLevelTakesTheBuiltInRoute) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> logged;  // fragments of the one log line
  } cases[] = {
      {"does not parse", "{\"name\": \"Broken\", ", {"01.json", "does not parse"}},
      {"unknown cargo", LevelText(R"([{"at": [0, 100], "task": "pickup", "cargo": "gold", "heading": "", "message": ""}])"),
       {"01.json", "checkpoints[0].cargo", "\"gold\" is not a cargo kind"}},
      {"checkpoint off the road", LevelText(R"([{"at": [30, 100], "task": "drop", "heading": "", "message": ""}])"),
       {"01.json", "checkpoints[0].at", "30.0 m off the road"}},
      {"no checkpoints", LevelText("[]"), {"01.json", "checkpoints", "needs at least one checkpoint"}},
      {"missing field", [] {
         // Renames the key, whose name is 19 characters long, so the rest of the file stays valid
         // and only this field is absent.
         std::string t = LevelText();
         return t.replace(t.find("fuelConsumptionRate"), 19, "fuelRate");
       }(),
       {"01.json", "fuelConsumptionRate", "is missing"}},
      {"wrong kind", LevelText(R"([{"at": [0, 100], "task": "drop", "heading": "", "message": ""}])", "42"),
       {"01.json", "name", "is not a text"}},
      {"unknown biome", [] {
         // Swaps the six letters inside the quotes, which leaves valid JSON with an unknown value.
         std::string t = LevelText();
         return t.replace(t.find("quarry"), 6, "moon");
       }(),
       {"01.json", "landscape.biome", "\"moon\" is not a known landscape"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelFolder folder;
    folder.Write(1, c.text);
    engine::LogCapture log;
    const LevelFile level = scenes::LoadLevel(0, folder.dir);
    EXPECT_TRUE(level.builtIn);
    // The flag alone could be set on a half-read level; the checkpoint count shows that the route
    // was replaced as well.
    EXPECT_EQ(level.checkpoints.size(), scenes::BuiltInLevel(0).checkpoints.size());
    // An ASSERT, because the messages below index the first line.
    ASSERT_EQ(log.Lines().size(), 1u);
    for (const std::string& fragment : c.logged) EXPECT_TRUE(log.Contains(fragment)) << log.Lines()[0];
    EXPECT_TRUE(log.Contains("using the built-in route"));
  }
  // A missing file too.
  LevelFolder empty;
  // Index 4 asks for 05.json in a folder that holds nothing.
  engine::LogCapture log;
  EXPECT_TRUE(scenes::LoadLevel(4, empty.dir).builtIn);
  EXPECT_TRUE(log.Contains("05.json"));
}

// Files damaged or past the format's limits: the cases that once crashed or
// stalled the game, and their neighbours just past each limit.
using json = nlohmann::json;
using Limits = scenes::LevelLimits;

// The small good level as a JSON value, for tests that change it by key rather than by text.
json GoodLevel() { return json::parse(LevelText()); }

// A straight road north: `n` points `step` metres apart.
json StraightRoad(size_t n, double step) {
  // Each point is x, z and height. With 2001 points 1 m apart the road is 2000 m long, well inside
  // the size limits, so only the number of points is over.
  json points = json::array();
  for (size_t i = 0; i < n; ++i) points.push_back({0, static_cast<double>(i) * step, 0});
  return points;
}

// `n` places by the road, `spacing` metres apart from `first`.
json Places(size_t n, double first, double spacing, double across) {
  json places = json::array();
  // The last place lies at first + (n - 1) * spacing. Callers must keep that on the road if the
  // count is to be the only thing wrong.
  for (size_t i = 0; i < n; ++i) places.push_back({{"along", first + static_cast<double>(i) * spacing}, {"across", across}});
  return places;
}

json Bridges(size_t n) {
  json spans = json::array();
  // The starts repeat after eight spans, from 10 m to 220 m, so that any number of bridges fits on
  // the 300 m road. The ninth has the same place as the first.
  for (size_t i = 0; i < n; ++i) spans.push_back({{"from", 10.0 + static_cast<double>(i % 8) * 30.0}, {"to", 30.0 + static_cast<double>(i % 8) * 30.0}});
  return spans;
}

// The usual way to make a case: take the good level, let the caller change one part and return it
// as text.
std::string With(const std::function<void(json&)>& change) {
  json level = GoodLevel();
  change(level);
  return level.dump();
}

// A level at every limit at once: the most points, checkpoints, places and
// bridges, the longest texts, exactly the largest file, and nearly the
// longest road in nearly the widest box (north 3960 m, 60 m across, back).
std::string LevelAtEveryLimit() {
  json level = GoodLevel();
  level["name"] = std::string(Limits::nameBytes, 'N');
  json points = json::array();
  // The total is 3960 + 60 + 3960 = 7980 m, just under the 8000 m limit, while the box stays under
  // 4000 m.
  const double leg = 3960.0, across = 60.0, total = 2.0 * leg + across;
  for (size_t i = 0; i < Limits::points; ++i) {
    // The distance of point i along the route. Dividing by one less than the number of points puts
    // the first at 0 and the last exactly at the end; with 2000 points they lie about 4 m apart.
    const double s = total * static_cast<double>(i) / static_cast<double>(Limits::points - 1);
    // Up the first leg, then across, then back down: at s = 7980 the last branch gives a z of 0,
    // level with the start.
    if (s <= leg) points.push_back({0, s, 0});
    else if (s <= leg + across) points.push_back({s - leg, leg, 0});
    else points.push_back({across, leg - (s - leg - across), 0});
  }
  level["road"]["points"] = points;
  json bridges = json::array();
  // Eight bridges of 40 m, the first from 300 m and the last from 3100 m, so they are apart from
  // each other and on the first leg.
  for (size_t i = 0; i < Limits::bridges; ++i)
    bridges.push_back({{"from", 300.0 + 400.0 * static_cast<double>(i)}, {"to", 340.0 + 400.0 * static_cast<double>(i)}, {"width", 6}});
  level["road"]["bridges"] = bridges;
  json checkpoints = json::array();
  // The 32 checkpoints run from 100 m to 3200 m, on the first leg where x is 0, so they lie on the
  // road.
  for (size_t i = 0; i < Limits::checkpoints; ++i) {
    json cp = {{"at", {0, 100.0 + 100.0 * static_cast<double>(i)}},
               {"heading", std::string(Limits::nameBytes, 'H')},
               {"message", std::string(Limits::messageBytes, 'm')}};
    // Pickups and drops take turns, starting with a pickup, so that each drop has something
    // loaded.
    if (i % 2 == 0) {
      cp["task"] = "pickup";
      cp["cargo"] = "pipes";
    } else {
      cp["task"] = "drop";
    }
    checkpoints.push_back(cp);
  }
  level["checkpoints"] = checkpoints;
  // These lists end at 3030 m, 3830 m and 3835 m, before the first turn. Obstacles stand on the
  // other side of the road from the stations and animals.
  level["fuelStations"] = Places(Limits::fuelStations, 30.0, 200.0, 9.0);
  level["obstacles"] = Places(Limits::obstacles, 50.0, 60.0, -10.0);
  level["animals"] = Places(Limits::animals, 55.0, 60.0, 12.0);
  std::string text = level.dump();
  // Blanks after the closing brace are allowed in JSON, so they bring the file to the exact limit
  // without changing the level. The text must be shorter than that beforehand, as resize would
  // otherwise cut it.
  text.resize(Limits::fileBytes, ' ');
  return text;
}

// Covers what the parser refuses, paths that are not regular files, and values past a limit. For
// most limits the case is only one step over, so that a bound shifted by one would show.
TEST(LevelFiles, ADamagedFileOrOnePastTheLimitsIsRefusedInOneLineAndTheLevelTakesTheBuiltInRoute) {
  // Turns a text into a maker that writes it to the path it is given. The text is captured by
  // value because the maker is run long after the case is set up.
  const auto text = [](std::string t) { return [t](const fs::path& file) { std::ofstream(file) << t; }; };
  const auto big = [](size_t n, const char* key) {
    // The places are 1 mm apart, so even 1000 of them lie between 1 m and 2 m along the road: it
    // is their number that is refused, not their position.
    return [n, key](json& level) { level[key] = Places(n, 1.0, 0.001, 5.0); };
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> make;
    std::vector<std::string> logged;  // fragments of the one log line, besides the file's name
  } cases[] = {
      // Numbers past what a double holds are the parser's out_of_range, not a parse_error.
      {"a number too large", text(LevelText().replace(LevelText().find("\"hills\": 10"), 12, "\"hills\": 1e999")),
       {"(file)", "does not parse", "number overflow"}},
      {"a coordinate too small", text(LevelText().replace(LevelText().find("[0, 150, 3]"), 11, "[0, -1e999, 3]")),
       {"(file)", "does not parse", "number overflow"}},
      {"an empty file", text(""), {"(file)", "does not parse"}},
      {"a string that is not UTF-8", text("{\"name\": \"\xff\xfe\"}"), {"(file)", "does not parse"}},
      {"an unclosed text of 200 kB", text("{\"name\": \"" + std::string(200000, 'a')), {"(file)", "does not parse", "invalid string"}},
      {"arrays nested deep", text(std::string(100000, '[') + std::string(100000, ']')), {"(top)", "is not an object"}},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       {"(file)", "is not a regular file"}},
      {"a FIFO with no writer", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       {"(file)", "is not a regular file"}},
      {"a folder", [](const fs::path& file) { fs::create_directory(file); }, {"(file)", "is not a regular file"}},
      {"one byte too large", text(LevelAtEveryLimit() + " "), {"(file)", "is more than 262144 bytes"}},
      // Far corners: once a ground of billions of cells.
      {"coordinates far out", text(With([](json& l) { l["road"]["points"] = {{-100000, -100000, 0}, {100000, 100000, 0}}; })),
       {"road.points[0][0]", "outside -4000 to 4000"}},
      {"a coordinate just past the limit", text(With([](json& l) { l["road"]["points"] = {{0, 0, 0}, {0, 4000.5, 0}}; })),
       {"road.points[1][1]", "outside -4000 to 4000"}},
      {"a checkpoint past the limit", text(With([](json& l) { l["checkpoints"][0]["at"] = {4001, 0}; })),
       {"checkpoints[0].at[0]", "outside -4000 to 4000"}},
      {"a road just wider than the limit", text(With([](json& l) { l["road"]["points"] = {{-2000, 0, 0}, {0, 100, 0}, {0, 200, 0}, {2000.5, 300, 0}}; })),
       {"road.points", "span 4000.5 m by 300.0 m, more than 4000 m across"}},
      {"a road winding past the length limit", text(With([](json& l) {
         // The legs add up to 3000 + 60 + 3000 + 60 + 2000 = 8120 m, yet the box is only 120 m by
         // 3000 m, so the length limit is met without the width limit.
         l["road"]["points"] = {{0, 0, 0}, {0, 3000, 0}, {60, 3000, 0}, {60, 0, 0}, {120, 0, 0}, {120, 2000, 0}};
       })),
       {"road", "is 8120.0 m long, more than 8000 m"}},
      {"one point too many", text(With([](json& l) { l["road"]["points"] = StraightRoad(Limits::points + 1, 1.0); })),
       {"road.points", "has 2001 entries, more than 2000"}},
      // Once 3.7 GB and a crash inside the physics, 0.1x real time, 38 s to load.
      {"100000 obstacles", text(With(big(100000, "obstacles"))), {"(file)", "is more than 262144 bytes"}},
      {"20000 obstacles", text(With(big(20000, "obstacles"))), {"(file)", "is more than 262144 bytes"}},
      {"1000 obstacles", text(With(big(1000, "obstacles"))), {"obstacles", "has 1000 entries, more than 64"}},
      {"one obstacle too many", text(With(big(Limits::obstacles + 1, "obstacles"))), {"obstacles", "has 65 entries, more than 64"}},
      {"one animal too many", text(With(big(Limits::animals + 1, "animals"))), {"animals", "has 65 entries, more than 64"}},
      {"one fuel station too many", text(With(big(Limits::fuelStations + 1, "fuelStations"))),
       {"fuelStations", "has 17 entries, more than 16"}},
      {"5000 bridges", text(With([](json& l) { l["road"]["bridges"] = Bridges(5000); })),
       {"road.bridges", "has 5000 entries, more than 8"}},
      {"one bridge too many", text(With([](json& l) { l["road"]["bridges"] = Bridges(Limits::bridges + 1); })),
       {"road.bridges", "has 9 entries, more than 8"}},
      {"one checkpoint too many", text(With([](json& l) {
         json cps = json::array();
         // The <= makes one more than the limit. The last of the 33 is at 5 + 8 * 32 = 261 m,
         // still on the 300 m road.
         for (size_t i = 0; i <= Limits::checkpoints; ++i)
           cps.push_back({{"at", {0, 5.0 + 8.0 * static_cast<double>(i)}}, {"task", "drop"}, {"heading", ""}, {"message", ""}});
         l["checkpoints"] = cps;
       })),
       {"checkpoints", "has 33 entries, more than 32"}},
      {"a name one byte too long", text(With([](json& l) { l["name"] = std::string(Limits::nameBytes + 1, 'N'); })),
       {"name", "is 65 bytes long, more than 64"}},
      {"a message one byte too long", text(With([](json& l) { l["checkpoints"][1]["message"] = std::string(Limits::messageBytes + 1, 'm'); })),
       {"checkpoints[1].message", "is 501 bytes long, more than 500"}},
      {"a cargo kind of a megabyte", text(With([](json& l) { l["checkpoints"][0]["cargo"] = std::string(1 << 20, 'c'); })),
       {"(file)", "is more than 262144 bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelFolder folder;
    // The maker gets a path and not a stream, because some cases put a link, a pipe or a folder
    // there instead of a file.
    c.make(folder.dir / "01.json");
    engine::LogCapture log;
    // The pipe has no writer, so a loader that opened it to read before checking its kind would
    // wait here and hang the test.
    const LevelFile level = scenes::LoadLevel(0, folder.dir);
    EXPECT_TRUE(level.builtIn);
    // Compared exactly, as both sides are the same built-in road made in the same way.
    EXPECT_EQ(level.road->Length(), scenes::BuiltInLevel(0).road->Length());
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    // Some of these files hold 100 kB or more in a single text, and a parser's message may quote
    // what it read; the line must stay short regardless.
    EXPECT_LT(line.size(), 400u) << "one short line, not the file";
    EXPECT_TRUE(log.Contains("01.json")) << line;
    for (const std::string& fragment : c.logged) EXPECT_TRUE(log.Contains(fragment)) << line;
    EXPECT_TRUE(log.Contains("; using the built-in route")) << line;
  }
}

// The other side of the limits: values at or just below them must be accepted without a word in
// the log.
TEST(LevelFiles, ALevelJustInsideEachLimitReads) {
  const std::pair<const char*, std::string> cases[] = {
      {"every limit at once", LevelAtEveryLimit()},
      {"the widest road, to the farthest coordinate",
       With([](json& l) { l["road"]["points"] = {{0, 0, 0}, {0, 4000, 0}}; })},
      {"the longest road", With([](json& l) {
         // 3900 + 60 + 3900 = 7860 m, below the 8000 m limit with some room for how the curve
         // rounds the corners.
         l["road"]["points"] = {{0, 0, 0}, {0, 3900, 0}, {60, 3900, 0}, {60, 0, 0}};
       })},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    LevelFolder folder;
    folder.Write(1, text);
    engine::LogCapture log;
    const LevelFile level = scenes::LoadLevel(0, folder.dir);
    EXPECT_FALSE(level.builtIn);
    for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
  }
  // Read once more to look at the contents: reading without a complaint would not show that a list
  // had been quietly shortened.
  LevelFolder folder;
  folder.Write(1, LevelAtEveryLimit());
  const LevelFile level = scenes::LoadLevel(0, folder.dir);
  EXPECT_EQ(level.roadPoints.size(), Limits::points);
  EXPECT_EQ(level.checkpoints.size(), Limits::checkpoints);
  EXPECT_EQ(level.road->Bridges().size(), Limits::bridges);
  EXPECT_EQ(level.obstacles.size(), Limits::obstacles);
  EXPECT_EQ(level.animals.size(), Limits::animals);
  EXPECT_EQ(level.fuelStations.size(), Limits::fuelStations);
  // 99 % of 8000 m is 7920 m, and the route is laid out as 7980 m, which leaves 60 m for the curve
  // at its corners.
  EXPECT_GT(level.road->Length(), 0.99f * Limits::roadLength);
}

// Follows the values of the small level through the loader, from the plain fields to the road
// curve built from its points.
TEST(LevelFiles, AGoodFileReadsAsWritten) {
  LevelFolder folder;
  folder.Write(1, LevelText());
  engine::LogCapture log;
  const LevelFile level = scenes::LoadLevel(0, folder.dir);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(level.builtIn);
  EXPECT_EQ(level.name, "Test Road");
  EXPECT_EQ(level.biome, "quarry");
  // The climb of 3 m over the first 150 m adds only about 0.03 m, well within the tolerance.
  EXPECT_NEAR(level.road->Length(), 300.0f, 0.5f);
  ASSERT_EQ(level.checkpoints.size(), 2u);
  EXPECT_EQ(level.checkpoints[0].cargo, LevelFile::Cargo::Rocks);
  EXPECT_EQ(level.checkpoints[1].task, LevelFile::Task::Drop);
  ASSERT_EQ(level.road->Checkpoints().size(), 2u);
  // The file gives the place as x and z, [0, 100]; the road turns that into a distance along
  // itself, here about 100 m.
  EXPECT_NEAR(level.road->Checkpoints()[0], 100.0f, 2.0f);
  // The curve passes through its control points, heights included.
  EXPECT_NEAR(level.road->At(150.0f).y, 3.0f, 0.05f);
  EXPECT_NEAR(level.road->At(300.0f).y, 3.0f, 0.05f);
  EXPECT_EQ(level.completeReward, 900);
  EXPECT_EQ(level.fuelStations.size(), 1u);
}

// For tests that point the whole game at a folder of their own. The level directory is a setting
// of the process, so it has to be put back for the tests that follow.
class LevelFileRun : public GameplayRun {
 protected:
  // Done in the destructor so that it also happens when a failed ASSERT leaves the test early.
  ~LevelFileRun() override { scenes::SetLevelDirectory(saved); }
  // Read when the fixture is built, before the test body can change the directory.
  fs::path saved = scenes::LevelDirectory();
};

TEST_F(LevelFileRun, ALevelOfOneCheckpointCompletesAfterThatTask) {
  LevelFolder folder;
  folder.Write(1, LevelText(R"([{"at": [0, 120], "task": "pickup", "cargo": "pipes", "heading": "Pickup", "message": "Go."}])"));
  // Must come before Start, which loads the scene and with it the level.
  scenes::SetLevelDirectory(folder.dir);
  Start(0);
  gameplay::LevelManager& level = Level();
  // Shows that the file was used: the built-in route for this level would bring its own
  // checkpoints.
  ASSERT_EQ(level.checkpoints.size(), 1u);
  EXPECT_EQ(gm().completeReward, 900);  // the level's own rewards
  EXPECT_EQ(gm().timeReward, 100);
  engine::LogCapture log;
  // Finishes the task directly instead of driving there. As it is the only one, the level must
  // complete at once in the log, while the panel comes later.
  level.CheckpointComplete();
  EXPECT_TRUE(log.Contains("LevelComplete"));
  // The panel appears after the level's own wait. With 2 s that is 120 frames, and one more lets
  // the wait run out whatever the rounding.
  Run(level.waitToComplete + kFrame);
  EXPECT_TRUE(gm().completePanel->ActiveSelf());
}

// Reading a level is not enough: here the scene is built with every list full and then run for 60
// frames.
TEST_F(LevelFileRun, ALevelAtEveryLimitBuildsAndRuns) {
  LevelFolder folder;
  folder.Write(1, LevelAtEveryLimit());
  scenes::SetLevelDirectory(folder.dir);
  Start(0);
  // An ASSERT, since running the built-in route instead would prove nothing about the limits.
  ASSERT_EQ(Level().checkpoints.size(), Limits::checkpoints);
  Run(1.0);
  EXPECT_FALSE(gm().failPanel->ActiveSelf());
}

TEST_F(LevelFileRun, ABrokenLevelFilePlaysTheBuiltInRouteToTheEnd) {
  LevelFolder folder;
  // Number 3 in the folder is index 2 in Start.
  folder.Write(3, "not json at all");
  scenes::SetLevelDirectory(folder.dir);
  // Set up before Start, because the complaint is logged while the level is loaded.
  engine::LogCapture log;
  Start(2);
  // Searched for and not counted, as the folder has no other level files and each missing one
  // gives a line when it is read.
  EXPECT_TRUE(log.Contains("03.json"));
  ASSERT_EQ(Level().checkpoints.size(), 2u);
  // The count was asserted just above, so these two calls finish exactly the tasks there are.
  for (int k = 0; k < 2; ++k) Level().CheckpointComplete();
  Run(Level().waitToComplete + kFrame);
  // The fallback has to be playable to its end, not merely loaded.
  EXPECT_TRUE(gm().completePanel->ActiveSelf());
}

}  // namespace
