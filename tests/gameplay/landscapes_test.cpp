// The landscapes file: the shipped one reads cleanly with all six looks;
// a damaged one gives one line naming the file and the field, and the game
// uses its built-in looks. The level files are read once per process, and
// a level's height field is made once and is the same on every later load.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/terrain.h"
#include "tests/gameplay/gameplay_run.h"
#include "scenes/landscapes.h"
#include "scenes/levels.h"

namespace fs = std::filesystem;

namespace {

// A folder for a damaged copy of the shipped file, or for level files.
struct LandscapesCopy {
  LandscapesCopy() { fs::create_directories(dir); }
  ~LandscapesCopy() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  static nlohmann::json Shipped() { return nlohmann::json::parse(std::ifstream(scenes::LandscapesFile())); }
  fs::path Write(const std::string& text) const {
    std::ofstream(file, std::ios::trunc) << text;
    return file;
  }
  // A folder of its own each time: the levels read from a folder are kept for the process.
  static inline int counter = 0;
  fs::path dir = fs::temp_directory_path() / ("haulway_landscapes_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::path file = dir / "landscapes.json";
};

TEST(Landscapes, TheShippedFileReadsWithEveryLandscape) {
  engine::LogCapture log;
  const auto looks = scenes::ReadLandscapesFile(scenes::LandscapesFile());
  EXPECT_TRUE(log.Lines().empty());
  ASSERT_TRUE(looks);
  for (const char* name : {"meadow", "pine", "canyon", "snow", "autumn", "quarry"}) {
    ASSERT_TRUE(looks->count(name)) << name;
    EXPECT_GT(looks->at(name).trees, 0.0f) << name;
  }
  EXPECT_TRUE(looks->at("canyon").cactus);
  EXPECT_TRUE(looks->at("snow").snowCaps);
}

TEST(Landscapes, ADamagedFileGivesOneLineNamingTheFieldAndTheBuiltInLooks) {
  using json = nlohmann::json;
  struct Case {
    const char* what;
    std::function<std::string()> text;
    const char* field;  // named in the line
  };
  const auto edited = [](auto change) {
    return [change] {
      json root = LandscapesCopy::Shipped();
      change(root);
      return root.dump();
    };
  };
  const std::vector<Case> cases{
      {"not json", [] { return std::string("{ landscapes"); }, "(file)"},
      {"not an object", [] { return std::string("[1, 2]"); }, "(top)"},
      {"a landscape missing", edited([](json& r) { r["landscapes"].erase("quarry"); }), "landscapes.quarry"},
      {"an unknown landscape", edited([](json& r) { r["landscapes"]["moon"] = r["landscapes"]["snow"]; }), "landscapes.moon"},
      {"a field missing", edited([](json& r) { r["landscapes"]["pine"].erase("fog"); }), "landscapes.pine.fog"},
      {"a colour out of range", edited([](json& r) { r["landscapes"]["meadow"]["sky"][1] = 2.5; }), "landscapes.meadow.sky[1]"},
      {"a colour too short", edited([](json& r) { r["landscapes"]["meadow"]["ground"] = {0.1, 0.2}; }), "landscapes.meadow.ground"},
      {"a leaf colour a text", edited([](json& r) { r["landscapes"]["autumn"]["leaves"][2][0] = "red"; }),
       "landscapes.autumn.leaves[2][0]"},
      {"a density past its cap", edited([](json& r) { r["landscapes"]["pine"]["trees"] = 1e9; }), "landscapes.pine.trees"},
      {"a number too large to read", [] { return std::string("{\"landscapes\": 1e999}"); }, "(file)"},
      {"a flag that is a number", edited([](json& r) { r["landscapes"]["snow"]["snowCaps"] = 1; }), "landscapes.snow.snowCaps"},
      {"the sun from below", edited([](json& r) { r["landscapes"]["canyon"]["sunDirection"] = {0.0, 0.8, 0.0}; }),
       "landscapes.canyon.sunDirection"},
      {"far too large", [] { return std::string(300 * 1024, ' '); }, "(file)"},
  };
  LandscapesCopy copy;
  const fs::path saved = scenes::LandscapesFile();
  for (const Case& c : cases) {
    const fs::path file = copy.Write(c.text());
    engine::LogCapture log;
    EXPECT_FALSE(scenes::ReadLandscapesFile(file)) << c.what;
    ASSERT_EQ(log.Lines().size(), 1u) << c.what;
    EXPECT_TRUE(log.Contains(file.string())) << c.what << ": " << log.Lines()[0];
    EXPECT_TRUE(log.Contains(std::string(c.field) + ":")) << c.what << ": " << log.Lines()[0];
    EXPECT_TRUE(log.Contains("built-in looks")) << c.what;
  }
  {
    // A pipe in the file's place: refused at once, not waited on for a writer.
    const fs::path pipe = copy.dir / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    engine::LogCapture log;
    EXPECT_FALSE(scenes::ReadLandscapesFile(pipe));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("(file): is not a regular file")) << log.Lines()[0];
    fs::remove(pipe);
  }
  // In the game: one line, then the built-in look, however often it is asked for.
  copy.Write("not json");
  scenes::SetLandscapesFile(copy.file);
  {
    engine::LogCapture log;
    const scenes::LandscapeLook& pine = scenes::LandscapeNamed("pine");
    scenes::LandscapeNamed("snow");
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(pine.trees, scenes::BuiltInLandscapes().at("pine").trees);
    EXPECT_EQ(pine.sky, scenes::BuiltInLandscapes().at("pine").sky);
  }
  fs::remove(copy.file);
  scenes::SetLandscapesFile(copy.dir / "none.json");
  {
    engine::LogCapture log;
    EXPECT_EQ(scenes::LandscapeNamed("quarry").rocks, scenes::BuiltInLandscapes().at("quarry").rocks);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("cannot be read"));
  }
  scenes::SetLandscapesFile(saved);
}

// The menu and each gameplay scene build ask for the levels; the files are read the first time only.
TEST(Levels, AreReadOncePerProcess) {
  const fs::path saved = scenes::LevelDirectory();
  LandscapesCopy folder;  // an empty level folder: every level falls back, with a line each
  scenes::SetLevelDirectory(folder.dir);
  engine::LogCapture log;
  const std::vector<scenes::LevelFile>& first = scenes::Levels();
  const size_t lines = log.Lines().size();
  EXPECT_EQ(lines, 20u);
  EXPECT_EQ(&scenes::Levels(), &first);
  EXPECT_EQ(log.Lines().size(), lines) << "read again";
  ASSERT_EQ(first.size(), 20u);
  EXPECT_TRUE(first[19].builtIn);
  scenes::SetLevelDirectory(saved);
  EXPECT_FALSE(scenes::Levels()[19].builtIn);
}

class LandscapeRun : public GameplayRun {
 protected:
  std::vector<float> Heights() {
    const auto* terrain = gm().levelClone->GetComponentInChildren<engine::Terrain>();
    return terrain ? terrain->heights : std::vector<float>{};
  }
};

// Made once per level file: the same heights on a second load, other heights
// for another file of the same level (other hills), and the first again after it.
TEST_F(LandscapeRun, TheHeightFieldIsMadeOncePerLevelFile) {
  Start(19);
  const std::vector<float> first = Heights();
  ASSERT_FALSE(first.empty());
  Start(19);
  EXPECT_EQ(Heights(), first);

  LandscapesCopy folder;
  nlohmann::json level = nlohmann::json::parse(std::ifstream(scenes::LevelDirectory() / "20.json"));
  level["landscape"]["hills"] = 30;
  std::ofstream(folder.dir / "20.json") << level.dump();
  const fs::path saved = scenes::LevelDirectory();
  scenes::SetLevelDirectory(folder.dir);
  Start(19);
  const std::vector<float> hillier = Heights();
  scenes::SetLevelDirectory(saved);
  ASSERT_EQ(hillier.size(), first.size());
  EXPECT_NE(hillier, first);
  Start(19);
  EXPECT_EQ(Heights(), first);
}

}  // namespace
