// The menu's developer switches set from the command line: the real game
// run headless on a small script, one run per set of options.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game_run.h"

namespace {

namespace fs = std::filesystem;

// The directory name carries the process id, so test processes running side by side do not share a
// script or a data directory.
class DeveloperRun : public ::testing::Test {
 protected:
  DeveloperRun() : dir(fs::temp_directory_path() / ("haulway-developer-run-" + std::to_string(getpid()))) {
    // A killed run can leave its directory behind and a later process may get the same id, so old
    // content goes before the script is written.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "look.script") << "wait 2\n"
                                          "store TotalCash\n"
                                          "store UnlockedLevels\n"
                                          "store VehicleLock3\n";
  }
  ~DeveloperRun() override { fs::remove_all(dir); }

  // The game's output and exit code for these options.
  std::pair<std::string, int> Run(const std::string& options) {
    // The runs within one test are given the same data directory. The options go in unquoted at
    // the end, which lets one string carry several switches.
    const testgame::GameRun run = testgame::RunGame("--headless --seed 1 --data-dir '" + (dir / "data").string() +
                                                    "' --script '" + (dir / "look.script").string() + "' " + options);
    return {run.output, run.exitCode};
  }

  fs::path dir;
};

TEST_F(DeveloperRun, SwitchesFromTheCommandLineReachTheMenu) {
  auto [plain, plainCode] = Run("");
  EXPECT_EQ(plainCode, 0) << plain;
  EXPECT_NE(plain.find("store TotalCash = 1000"), std::string::npos) << plain;
  EXPECT_NE(plain.find("store VehicleLock3 missing"), std::string::npos) << plain;

  auto [unlocked, unlockedCode] = Run("--give-money 5000 --unlock-all-levels --unlock-all-vehicles");
  EXPECT_EQ(unlockedCode, 0) << unlocked;
  EXPECT_NE(unlocked.find("store TotalCash = 5000"), std::string::npos) << unlocked;
  EXPECT_NE(unlocked.find("store UnlockedLevels = 19"), std::string::npos) << unlocked;
  EXPECT_NE(unlocked.find("store VehicleLock3 = 1"), std::string::npos) << unlocked;

  // TotalCash is missing here although the plain start above stored 1000, so the clear has to take
  // effect after the first-run values are written.
  auto [cleared, clearedCode] = Run("--delete-stored-settings");
  EXPECT_EQ(clearedCode, 0) << cleared;
  EXPECT_NE(cleared.find("store TotalCash missing"), std::string::npos) << cleared;
  EXPECT_NE(cleared.find("store UnlockedLevels missing"), std::string::npos) << cleared;
}

TEST_F(DeveloperRun, ABalanceOutsideTheStoreRangeIsRefused) {
  // One value below zero, one just past the largest signed 32-bit number, 2147483647, and one that
  // is no number at all.
  for (const char* bad : {"--give-money -1", "--give-money 2147483648", "--give-money lots"}) {
    auto [output, code] = Run(bad);
    EXPECT_NE(code, 0) << bad;
    EXPECT_EQ(output.find("store TotalCash"), std::string::npos) << bad;  // the game did not start
  }
}

}  // namespace
