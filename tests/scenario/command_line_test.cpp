// The game's command line, bad scripts and the headless demo: the real
// binary, one run per case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game_run.h"

namespace fs = std::filesystem;

namespace {

using testgame::GameRun;
using testgame::RunGame;

// Each test gets a fresh object, so the folder is emptied between tests but not between the cases
// a test loops over; those share one data folder.
class CommandLine : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes running at the same time out of each other's
  // folders.
  CommandLine() : dir(fs::temp_directory_path() / ("haulway-command-line-" + std::to_string(getpid()))) {
    // A run that was killed never reached the destructor, so a later process with the same id
    // could find its files here.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~CommandLine() override { fs::remove_all(dir); }

  // The game's data goes in a subfolder, apart from the scripts written into dir itself. The
  // subfolder is not created here. The switches go last so that a case can override what stands
  // before them.
  std::string Headless(const std::string& switches) {
    return "--headless --data-dir '" + (dir / "data").string() + "' " + switches;
  }

  fs::path dir;
};

// The message need only be the beginning of the output, so a row may stop early, as the one for
// 1e3 does before the range.
struct Refusal {
  const char* switches;
  const char* message;
};

// Values that once slipped through (taken as something else) or were
// refused with a message hundreds of digits long.
const Refusal kRefusals[] = {
    {"--seed -1", "--seed: '-1' is not a whole number from 0 to 18446744073709551615"},
    {"--seed 18446744073709551616", "--seed: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
    {"--seed 1e3", "--seed: '1e3' is not a whole number"},
    {"--level 0x3", "--level: '0x3' is not a level from 1 to 20"},
    {"--level 21", "--level: '21' is not a level from 1 to 20"},
    {"--level +3", "--level: '+3' is not a level from 1 to 20"},
    {"--truck 0", "--truck: '0' is not a truck from 1 to 6"},
    {"--frames 0", "--frames: '0' is not a whole number of frames, 1 or more"},
    {"--give-money -5", "--give-money: '-5' is not a whole number of coins from 0 to 2147483647"},
    {"--give-money 2147483648", "--give-money: '2147483648' is not a whole number of coins from 0 to 2147483647"},
    {"--data-dir ''", "--data-dir: an empty folder name"},
    {"--services ftp://x", "--services: an http:// or https:// base URL is wanted, or none"},
    {"--services http://", "--services: a base URL with a host is wanted"},
    {"--services none --services-root /tmp", "--services-root: our own host is not started with --services none"},
};

// Exit code 2 marks a refusal, for bad switches here and for bad scripts below.
TEST_F(CommandLine, BadValuesAreRefusedWithAShortClearMessage) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.switches);
    // The switch comes last, so a refused --data-dir overrides the test's own folder.
    const GameRun run = RunGame(Headless(std::string("--script /dev/null ") + c.switches));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(run.output.find(c.message), 0u) << run.output;  // the whole answer: one line
    // The first line feed must also be the last character. On empty output both sides would be
    // npos and agree, so it is the check above that catches a silent run.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_EQ(run.output.find("quick play"), std::string::npos) << run.output;  // the game did not start
  }
}

// Exactly one of path and text is set in a row; the other is nullptr.
struct BadScript {
  const char* name;
  const char* path;  // a file to run as it is, or
  const char* text;  // the script's text, written to a file
  const char* message;
};

// Each once ran on as if it were fine, overflowed, never ended or ate memory.
const BadScript kBadScripts[] = {
    {"unreadable", "/proc/self/mem", nullptr, "script error at line 1: the script file could not be read"},
    {"endless line", "/dev/zero", nullptr, "script error at line 1: the line is longer than 4096 characters"},
    {"wait past the frame count", nullptr, "wait 2e18\n", "script error at line 1: wait needs a decimal number"},
    {"wait past a double's range", nullptr, "scene\nwait 1e30\n", "script error at line 2: wait needs a decimal"},
    {"wait for ages", nullptr, "wait 1e17\n", "wait needs a decimal number of seconds from 0 to 86400"},
    {"wait a day and a second", nullptr, "wait 86401\n", "from 0 to 86400"},
    {"wait in hex", nullptr, "wait 0x10\n", "script error at line 1: wait needs a decimal number"},
    {"wait for ever", nullptr, "wait inf\n", "script error at line 1: wait needs a decimal number"},
    {"clock with two signs", nullptr, "clock +-5\n", "script error at line 1: clock takes +S or -S"},
    {"clock with no number", nullptr, "clock +\n", "script error at line 1: clock takes +S or -S"},
};

TEST_F(CommandLine, BadScriptsStopWithACleanError) {
  for (const BadScript& c : kBadScripts) {
    SCOPED_TRACE(c.name);
    fs::path script = c.path ? fs::path(c.path) : dir / "bad.script";
    // The stream is a temporary, so the file is flushed and closed before the game opens it, and
    // each case overwrites the last one's text. The added line means the bad line is never the
    // script's last.
    if (c.text) std::ofstream(script) << c.text << "scene\n";
    const GameRun run = RunGame(Headless("--script '" + script.string() + "'"));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    // Searched for anywhere, since earlier script lines may print first and some rows hold only
    // the middle of a message.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// The seed is 2^64 - 1, the largest accepted; one more is refused above.
TEST_F(CommandLine, PlainDecimalValuesAreTaken) {
  const GameRun run = RunGame(Headless("--seed 18446744073709551615 --level 3 --truck 2"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("quick play: level 3 with truck 2"), std::string::npos) << run.output;
  // The store counts levels from 0, so level 3 is saved as 2.
  EXPECT_NE(run.output.find("store SelectedLevel = 2"), std::string::npos) << run.output;
}

// With no script given the game plays its own demo. Level 1 is index 0 in the store, so a 1 there
// shows the move to the second level.
TEST_F(CommandLine, TheHeadlessDemoPlaysLevelOneOnToTheNext) {
  const GameRun run = RunGame(Headless("--seed 7"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("scene Gameplay"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("store SelectedLevel = 1"), std::string::npos) << run.output;
}

}  // namespace
