// Baked height fields: every shipped level's file in the build's content is
// exactly the ground its load would make; a level that differs in anything
// the ground is made from finds none, and a damaged file is refused in one
// line, so the ground is then made as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/log.h"
#include "scenes/ground_cache.h"
#include "scenes/level_file.h"
#include "scenes/scenes.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder that lives as long as the object. Its name holds only the process id, so two
// alive at once in one process would share a folder, and the first to go would empty it for the
// other; the tests here keep one at a time.
struct TempFolder {
  TempFolder() { fs::create_directories(dir); }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, which from a
    // destructor would end the process.
    fs::remove_all(dir, ignored);
  }
  fs::path dir = fs::temp_directory_path() / ("haulway_ground_" + std::to_string(::getpid()));
};

// Compares bit patterns, which is stricter than ==: 0.0 and -0.0 differ here, and a NaN equals a
// NaN of the same bits. The sizes are compared first so that memcmp never reads past the shorter
// vector.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// Bakes the level again into a scratch folder and reads both files through the same reader, so a
// difference can only come from the heights that were stored.
TEST(BakedGround, EveryShippedLevelsFileIsTheGroundItsLoadWouldMake) {
  TempFolder fresh;
  for (int index = 0; index < scenes::kLevelCount; ++index) {
    SCOPED_TRACE("level " + std::to_string(index + 1));
    const scenes::LevelFile file = scenes::LoadLevel(index);
    // A level that fell back to the built-in route would have other ground, and the comparison
    // would no longer be about the shipped file.
    ASSERT_FALSE(file.builtIn);
    const scenes::GroundGrid grid = scenes::GroundGridFor(file);
    std::vector<float> baked, made;
    ASSERT_TRUE(scenes::ReadBakedGround(scenes::GroundFolder(), file, grid, baked)) << "not baked into the build's content";
    ASSERT_TRUE(scenes::BakeGround(file, fresh.dir));
    ASSERT_TRUE(scenes::ReadBakedGround(fresh.dir, file, grid, made));
    // One height for each grid point, resolution times resolution; the casts come before the
    // product so that it is not worked out in int.
    EXPECT_EQ(baked.size(), static_cast<size_t>(grid.resolution) * static_cast<size_t>(grid.resolution));
    EXPECT_TRUE(SameBits(baked, made));
  }
}

TEST(BakedGround, ALevelThatDiffersInWhatTheGroundIsMadeFromFindsNone) {
  // Index 4 is level 5. It needs at least one fuel station, as the case that moves one uses at(0),
  // which throws on an empty list.
  const scenes::LevelFile shipped = scenes::LoadLevel(4);
  const scenes::GroundGrid grid = scenes::GroundGridFor(shipped);
  const struct {
    const char* change;
    std::function<void(scenes::LevelFile&, scenes::GroundGrid&)> apply;
  } cases[] = {
      {"seed", [](scenes::LevelFile& f, scenes::GroundGrid&) { f.seed += 1; }},
      {"hills", [](scenes::LevelFile& f, scenes::GroundGrid&) { f.hills += 0.5f; }},
      {"mountains", [](scenes::LevelFile& f, scenes::GroundGrid&) { f.mountains -= 1.0f; }},
      {"a fuel station moved", [](scenes::LevelFile& f, scenes::GroundGrid&) { f.fuelStations.at(0).along += 3.0f; }},
      {"the grid's centre", [](scenes::LevelFile&, scenes::GroundGrid& g) { g.centre.x += 8.0f; }},
      {"the grid's resolution", [](scenes::LevelFile&, scenes::GroundGrid& g) { g.resolution += 16; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Fresh copies in each round, so that a case differs from the shipped level in its own change
    // and not in those before it.
    scenes::LevelFile file = shipped;
    scenes::GroundGrid changed = grid;
    // The grid is not worked out again from the changed file: the first four cases keep the
    // shipped grid, and the last two keep the shipped file.
    c.apply(file, changed);
    engine::LogCapture log;
    std::vector<float> heights;
    EXPECT_FALSE(scenes::ReadBakedGround(scenes::GroundFolder(), file, changed, heights));
    EXPECT_TRUE(heights.empty());
    EXPECT_TRUE(log.Lines().empty());  // simply not baked: the ground is made afresh, quietly
  }
}

TEST(BakedGround, ADamagedFileIsRefusedInOneLineAndLeavesTheHeightsAlone) {
  const scenes::LevelFile file = scenes::LoadLevel(0);
  const scenes::GroundGrid grid = scenes::GroundGridFor(file);
  // The number of heights the grid calls for, so that the file is well formed until a case damages
  // it.
  const size_t count = static_cast<size_t>(grid.resolution) * static_cast<size_t>(grid.resolution);
  const struct {
    const char* damage;
    const char* said;
    std::function<void(std::string&)> apply;
  } cases[] = {
      {"cut short", "cut short or damaged", [](std::string& b) { b.resize(b.size() - 100); }},
      {"one byte too many", "cut short or damaged", [](std::string& b) { b.push_back('x'); }},
      {"not a height field", "not a baked height field", [](std::string& b) { b[0] = 'X'; }},
      {"only a header", "cut short or damaged", [](std::string& b) { b.resize(20); }},
      {"empty", "not a baked height field", [](std::string& b) { b.clear(); }},
      {"a height that is no number", "cut short or damaged",
       [](std::string& b) {
         // Overwrites the eighth height: 20 bytes of header plus 7 floats of 4 bytes is byte 48.
         // The length stays right, so only the value itself can give the file away.
         const float nan = std::numeric_limits<float>::quiet_NaN();
         std::memcpy(b.data() + 20 + 7 * sizeof(float), &nan, sizeof nan);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    // Made and removed in each round, which is why exactly one file is found in it below.
    TempFolder folder;
    ASSERT_TRUE(scenes::WriteBakedGround(folder.dir, file, grid, std::vector<float>(count, 1.5f)));
    ASSERT_EQ(std::distance(fs::directory_iterator(folder.dir), fs::directory_iterator{}), 1);
    // The file's name is taken from the folder, so the test does not depend on how it is formed.
    const fs::path path = fs::directory_iterator(folder.dir)->path();
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    c.apply(bytes);
    // The temporary stream is closed at the end of this statement, so the damaged bytes are on
    // file before they are read back.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    engine::LogCapture log;
    // A marker value: a reader that cleared or partly filled the vector before refusing would lose
    // the 7.
    std::vector<float> heights{7.0f};
    EXPECT_FALSE(scenes::ReadBakedGround(folder.dir, file, grid, heights));
    EXPECT_EQ(heights, std::vector<float>{7.0f});
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("[ground] " + path.string()), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.said), std::string::npos) << log.Lines()[0];
  }
}
