// Runs the real game headless on each script in tests/scenario/scripts.
// A script states what it expects in its own comments:
//   #> text     a later output line must be this text after its time
//               stamp, all of it (in order)
//   #~ text     a later output line must contain this text (in order),
//               for the few lines with a part that changes from run to
//               run (a port, a folder)
//   #! exit N   the game must exit with this code (default 0)
//   #! args A   extra command-line arguments for the game (e.g. quick play)
//   #! args A   (@SOURCE@ in A stands for the source folder)
//   #! setup L  a script line run first, in a run of its own on the same
//               data folder (a store written before the game starts)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/game_run.h"

namespace fs = std::filesystem;

namespace {

fs::path ScriptsDir() { return fs::path(HAULWAY_SOURCE_DIR) / "tests" / "scenario" / "scripts"; }

std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ScriptsDir()))
    if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Expectation {
  std::string text;
  bool part = false;  // "#~": the text anywhere in the line
};

// What a line says without the game-time stamp ("12.345<tab>") in front;
// a line the game wrote with no stamp stays as it is.
std::string_view AfterStamp(std::string_view line) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0) return line;
  const std::string_view stamp = line.substr(0, tab);
  if (stamp.find_first_not_of("0123456789.") != std::string_view::npos) return line;
  return line.substr(tab + 1);
}

bool Matches(const std::string& line, const Expectation& want) {
  return want.part ? line.find(want.text) != std::string::npos : AfterStamp(line) == want.text;
}

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> lines;
};

RunResult RunGame(const fs::path& script, const fs::path& dataDir, const std::string& args = "") {
  const testgame::GameRun run = testgame::RunGame("--headless --seed 7 --data-dir '" + dataDir.string() + "' --script '" +
                                                  script.string() + "' " + args);
  return {run.exitCode, run.Lines()};
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, PlaysAsItsScriptExpects) {
  const fs::path script = ScriptsDir() / (GetParam() + ".script");
  std::vector<Expectation> expected;
  int expectedExit = 0;
  std::string args, setup;
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#> ", 0) == 0) expected.push_back({line.substr(3)});
    if (line.rfind("#~ ", 0) == 0) expected.push_back({line.substr(3), true});
    if (line.rfind("#! exit ", 0) == 0) expectedExit = std::stoi(line.substr(8));
    if (line.rfind("#! args ", 0) == 0) {
      std::string more = line.substr(8);
      for (size_t at; (at = more.find("@SOURCE@")) != std::string::npos;) more.replace(at, 8, HAULWAY_SOURCE_DIR);
      args += " " + more;
    }
    if (line.rfind("#! setup ", 0) == 0) setup += line.substr(9) + "\n";
  }
  ASSERT_FALSE(expected.empty()) << "a scenario must expect something";

  const fs::path dataDir = fs::temp_directory_path() / ("haulway-scenario-" + GetParam() + "-" + std::to_string(getpid()));
  fs::remove_all(dataDir);
  if (!setup.empty()) {
    fs::create_directories(dataDir);
    const fs::path setupScript = dataDir / "setup.script";
    std::ofstream(setupScript) << setup << "quit\n";
    ASSERT_EQ(RunGame(setupScript, dataDir).exitCode, 0) << "the setup run failed";
  }
  const RunResult run = RunGame(script, dataDir, args);
  fs::remove_all(dataDir);

  std::ostringstream transcript;
  for (const auto& l : run.lines) transcript << l << "\n";
  EXPECT_EQ(run.exitCode, expectedExit) << transcript.str();
  size_t at = 0;
  for (const Expectation& want : expected) {
    while (at < run.lines.size() && !Matches(run.lines[at], want)) ++at;
    ASSERT_LT(at, run.lines.size()) << "missing, in order" << (want.part ? " (a part of a line)" : " (a whole line)")
                                    << ": \"" << want.text << "\"\n" << transcript.str();
    ++at;
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scenario, ::testing::ValuesIn(ScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace

namespace {

// `haulway --headless` with no script plays its own short demo: the first
// level through all its checkpoints, then on to the second.
TEST(HeadlessDemo, PlaysTheFirstLevelThroughAndMovesOnToTheNext) {
  const fs::path dataDir = fs::temp_directory_path() / ("haulway-demo-" + std::to_string(getpid()));
  fs::remove_all(dataDir);
  const testgame::GameRun run =
      testgame::RunGame("--headless --seed 7 --data-dir '" + dataDir.string() + "' --services none");
  fs::remove_all(dataDir);
  const std::string& output = run.output;
  EXPECT_EQ(run.exitCode, 0) << output;
  EXPECT_NE(output.find("store SelectedLevel = 1"), std::string::npos) << output;
  EXPECT_EQ(output.find("script error"), std::string::npos) << output;
}

}  // namespace
