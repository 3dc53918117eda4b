// Every level can be finished by driving it: the real headless game, quick
// play into the level, and the autopilot at the wheel with the player's own
// inputs. Every level with the first truck, and the longest level with every
// truck. A run passes when the autopilot reports the level complete.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/level_file.h"
#include "scenes/scenes.h"
#include "scenes/trucks.h"
#include "tests/game_run.h"

namespace fs = std::filesystem;

namespace {

struct Drive {
  int level;  // 1-based, as the menu numbers them
  int truck;  // 1-based
};

void PrintTo(const Drive& d, std::ostream* os) { *os << "level " << d.level << " with truck " << d.truck; }

// The level with the longest road in the shipped files.
int LongestLevel() {
  int longest = 1;
  float length = -1.0f;
  for (int i = 0; i < scenes::kLevelCount; ++i) {
    const scenes::LevelFile file = scenes::LoadLevel(i, fs::path(HAULWAY_SOURCE_DIR) / "content" / "levels");
    if (file.road->Length() > length) {
      length = file.road->Length();
      longest = i + 1;
    }
  }
  return longest;
}

std::vector<Drive> Drives() {
  std::vector<Drive> drives;
  for (int level = 1; level <= scenes::kLevelCount; ++level) drives.push_back({level, 1});
  const int longest = LongestLevel();
  for (int truck = 2; truck <= static_cast<int>(scenes::kTrucks.size()); ++truck) drives.push_back({longest, truck});
  return drives;
}

std::vector<std::string> Play(const Drive& d, const fs::path& dataDir, int& exitCode) {
  fs::create_directories(dataDir);
  const fs::path script = dataDir / "drive.script";
  // Coins for fuel, as a player who got this far would have.
  std::ofstream(script) << "set TotalCash 5000\nautopilot\nstore TotalCash\nquit\n";
  const testgame::GameRun run =
      testgame::RunGame("--headless --seed 7 --data-dir '" + dataDir.string() + "' --script '" + script.string() +
                        "' --level " + std::to_string(d.level) + " --truck " + std::to_string(d.truck));
  exitCode = run.exitCode;
  return run.Lines();
}

class Autopilot : public ::testing::TestWithParam<Drive> {};

TEST_P(Autopilot, FinishesTheLevel) {
  const Drive d = GetParam();
  const fs::path dataDir = fs::temp_directory_path() / ("haulway-levels-" + std::to_string(d.level) + "-" +
                                                        std::to_string(d.truck) + "-" + std::to_string(getpid()));
  fs::remove_all(dataDir);
  int exitCode = -1;
  const std::vector<std::string> lines = Play(d, dataDir, exitCode);
  fs::remove_all(dataDir);

  // What the autopilot said, and any complaint of the game's, for the failure message.
  std::ostringstream story;
  bool complete = false;
  int checkpoints = -1, checkpointsDone = 0;
  const std::string prefix = "autopilot level " + std::to_string(d.level) + ": ";
  for (const std::string& line : lines) {
    if (line.find("autopilot") != std::string::npos || line.find("error") != std::string::npos) story << line << "\n";
    const auto at = line.find(prefix);
    if (at == std::string::npos) continue;
    const std::string said = line.substr(at + prefix.size());
    if (said.rfind("complete in ", 0) == 0) complete = true;
    if (said.rfind("driving ", 0) == 0) checkpoints = std::stoi(said.substr(8));
    if (said.rfind("checkpoint ", 0) == 0 && said.find(" done at ") != std::string::npos) {
      ++checkpointsDone;
      EXPECT_EQ(std::stoi(said.substr(11)), checkpointsDone) << "checkpoints done out of order:\n" << said;
    }
  }
  EXPECT_EQ(exitCode, 0) << story.str();
  EXPECT_TRUE(complete) << "level " << d.level << " with truck " << d.truck << " was not completed:\n" << story.str();
  EXPECT_GE(checkpoints, 1) << story.str();
  EXPECT_EQ(checkpointsDone, checkpoints) << "one line per checkpoint:\n" << story.str();
}

INSTANTIATE_TEST_SUITE_P(Levels, Autopilot, ::testing::ValuesIn(Drives()), [](const ::testing::TestParamInfo<Drive>& p) {
  return "level" + std::to_string(p.param.level) + "_truck" + std::to_string(p.param.truck);
});

}  // namespace
