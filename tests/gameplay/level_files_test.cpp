// Level files: every shipped level reads without a complaint and keeps the
// promises of the design (a curve from a short meadow drive to a long
// summit run, landscapes, cargo, rewards, roads a truck can drive); a bad
// file is logged with its field and the level falls back to the built-in
// route; a level of one checkpoint completes after that one task.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include "gameplay_run.h"
#include "scenes/level_file.h"

namespace {

namespace fs = std::filesystem;
using scenes::LevelFile;

// A folder of level files for one test, removed after it.
class LevelFolder {
 public:
  LevelFolder() : dir(fs::temp_directory_path() / ("haulway_levels_" + std::to_string(::getpid()) + "_" + std::to_string(counter++))) {
    fs::create_directories(dir);
  }
  ~LevelFolder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void Write(int number, const std::string& text) const {
    std::ofstream(dir / (number < 10 ? "0" + std::to_string(number) : std::to_string(number)) += ".json") << text;
  }
  fs::path dir;

 private:
  static inline int counter = 0;
};

// A small good level: a straight 300 m road with a pickup and a drop on it.
std::string LevelText(const std::string& checkpoints = R"([
    {"at": [0, 100], "task": "pickup", "cargo": "rocks", "heading": "Pickup", "message": "Load up."},
    {"at": [0, 200], "task": "drop", "heading": "", "message": "Unload."}])",
                  const std::string& name = "\"Test Road\"") {
  return R"({"name": )" + name + R"(,
  "landscape": {"biome": "quarry", "seed": 5, "hills": 10, "mountains": 20},
  "road": {"width": 9, "points": [[0, 0, 0], [0, 150, 3], [0, 300, 3]]},
  "checkpoints": )" + checkpoints + R"(,
  "fuelStations": [{"along": 40, "across": 9}], "obstacles": [], "animals": [],
  "fuelConsumptionRate": 1.5, "waitToComplete": 2, "completeReward": 900, "timeReward": 100})";
}

TEST(LevelFiles, EveryShippedLevelReadsWithoutAComplaint) {
  engine::LogCapture log;
  for (int i = 0; i < 20; ++i) {
    const LevelFile level = scenes::LoadLevel(i);
    EXPECT_FALSE(level.builtIn) << "level " << i + 1;
  }
  for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
}

TEST(LevelFiles, TheTwentyLevelsRiseInLengthStopsAndRewardOnRoadsATruckCanDrive) {
  std::set<std::string> biomes;
  std::map<LevelFile::Cargo, int> cargo;
  int dropsAfterSeveralPickups = 0;
  int32_t lastPay = 0;
  for (int i = 0; i < 20; ++i) {
    const LevelFile level = scenes::LoadLevel(i);
    SCOPED_TRACE(level.name);
    biomes.insert(level.biome);
    int loaded = 0;
    for (const LevelFile::Checkpoint& cp : level.checkpoints) {
      if (cp.task == LevelFile::Task::Pickup) {
        ++cargo[cp.cargo];
        ++loaded;
      } else {
        EXPECT_GE(loaded, 1) << "a drop with nothing loaded";
        dropsAfterSeveralPickups += loaded >= 2;
        loaded = 0;
      }
    }
    // What the scripts' drive-to station, ground-obstacle and hit-animal find on every level.
    EXPECT_FALSE(level.fuelStations.empty());
    EXPECT_FALSE(level.obstacles.empty());
    EXPECT_FALSE(level.animals.empty());
    const int32_t pay = level.completeReward + level.timeReward;
    EXPECT_GT(pay, lastPay) << "rewards grow with the level";
    lastPay = pay;
    EXPECT_LE(level.road->MaxGrade(), 0.13f);
    EXPECT_GE(level.road->MinRadius(), 12.0f);
    if (i > 0) {
      EXPECT_GE(level.road->Length(), scenes::LoadLevel(i - 1).road->Length() * 0.9f);
    }
  }
  const LevelFile first = scenes::LoadLevel(0), last = scenes::LoadLevel(19);
  EXPECT_NEAR(first.road->Length(), 600.0f, 150.0f);
  EXPECT_EQ(first.checkpoints.size(), 2u);
  EXPECT_NEAR(last.road->Length(), 4000.0f, 300.0f);
  EXPECT_EQ(last.checkpoints.size(), 8u);
  EXPECT_FALSE(last.road->Bridges().empty());
  EXPECT_GT(last.road->Bridges().front().width, 0.0f);
  EXPECT_LT(last.road->Bridges().front().width, last.roadWidth);
  EXPECT_GE(biomes.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_GE(cargo[static_cast<LevelFile::Cargo>(k)], 3) << "cargo kind " << k;
  EXPECT_GE(dropsAfterSeveralPickups, 3);
}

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
         std::string t = LevelText();
         return t.replace(t.find("fuelConsumptionRate"), 19, "fuelRate");
       }(),
       {"01.json", "fuelConsumptionRate", "is missing"}},
      {"wrong kind", LevelText(R"([{"at": [0, 100], "task": "drop", "heading": "", "message": ""}])", "42"),
       {"01.json", "name", "is not a text"}},
      {"unknown biome", [] {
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
    EXPECT_EQ(level.checkpoints.size(), scenes::BuiltInLevel(0).checkpoints.size());
    ASSERT_EQ(log.Lines().size(), 1u);
    for (const std::string& fragment : c.logged) EXPECT_TRUE(log.Contains(fragment)) << log.Lines()[0];
    EXPECT_TRUE(log.Contains("using the built-in route"));
  }
  // A missing file too.
  LevelFolder empty;
  engine::LogCapture log;
  EXPECT_TRUE(scenes::LoadLevel(4, empty.dir).builtIn);
  EXPECT_TRUE(log.Contains("05.json"));
}

TEST(LevelFiles, AGoodFileReadsAsWritten) {
  LevelFolder folder;
  folder.Write(1, LevelText());
  engine::LogCapture log;
  const LevelFile level = scenes::LoadLevel(0, folder.dir);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(level.builtIn);
  EXPECT_EQ(level.name, "Test Road");
  EXPECT_EQ(level.biome, "quarry");
  EXPECT_NEAR(level.road->Length(), 300.0f, 0.5f);
  ASSERT_EQ(level.checkpoints.size(), 2u);
  EXPECT_EQ(level.checkpoints[0].cargo, LevelFile::Cargo::Rocks);
  EXPECT_EQ(level.checkpoints[1].task, LevelFile::Task::Drop);
  ASSERT_EQ(level.road->Checkpoints().size(), 2u);
  EXPECT_NEAR(level.road->Checkpoints()[0], 100.0f, 2.0f);
  // The curve passes through its control points, heights included.
  EXPECT_NEAR(level.road->At(150.0f).y, 3.0f, 0.05f);
  EXPECT_NEAR(level.road->At(300.0f).y, 3.0f, 0.05f);
  EXPECT_EQ(level.completeReward, 900);
  EXPECT_EQ(level.fuelStations.size(), 1u);
}

class LevelFileRun : public GameplayRun {
 protected:
  ~LevelFileRun() override { scenes::SetLevelDirectory(saved); }
  fs::path saved = scenes::LevelDirectory();
};

TEST_F(LevelFileRun, ALevelOfOneCheckpointCompletesAfterThatTask) {
  LevelFolder folder;
  folder.Write(1, LevelText(R"([{"at": [0, 120], "task": "pickup", "cargo": "pipes", "heading": "Pickup", "message": "Go."}])"));
  scenes::SetLevelDirectory(folder.dir);
  Start(0);
  gameplay::LevelManager& level = Level();
  ASSERT_EQ(level.checkpoints.size(), 1u);
  EXPECT_EQ(gm().completeReward, 900);  // the level's own rewards
  EXPECT_EQ(gm().timeReward, 100);
  engine::LogCapture log;
  level.CheckpointComplete();
  EXPECT_TRUE(log.Contains("LevelComplete"));
  Run(level.waitToComplete + kFrame);
  EXPECT_TRUE(gm().completePanel->ActiveSelf());
}

TEST_F(LevelFileRun, ABrokenLevelFilePlaysTheBuiltInRouteToTheEnd) {
  LevelFolder folder;
  folder.Write(3, "not json at all");
  scenes::SetLevelDirectory(folder.dir);
  engine::LogCapture log;
  Start(2);
  EXPECT_TRUE(log.Contains("03.json"));
  ASSERT_EQ(Level().checkpoints.size(), 2u);
  for (int k = 0; k < 2; ++k) Level().CheckpointComplete();
  Run(Level().waitToComplete + kFrame);
  EXPECT_TRUE(gm().completePanel->ActiveSelf());
}

}  // namespace
