// Baked height fields.
#include "scenes/ground_cache.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <type_traits>

#include "engine/content_root.h"
#include "engine/log.h"
#include "engine/road.h"

namespace scenes {
namespace {

// Stores a level's terrain heights in a binary file and takes them back only when they match the
// level exactly. GroundGridFor lays the grid, GroundKey hashes it with the level's inputs, and
// both the reader and the writer derive the file name from that key. A file is this tag, the key,
// the resolution and then the raw floats, so field order and sizes must stay the same in both
// functions. A failed read returns false, and GroundOnce then computes the heights itself.
constexpr char kMagic[8] = {'H', 'W', 'G', 'R', 'O', 'U', 'N', 'D'};
// Raised whenever the way the ground is made changes, so no older file is taken.
constexpr uint32_t kVersion = 1;
// Ground() steps by its own kSpacing across the size computed here, so changing only one of the
// two leaves the points not spanning the terrain.
constexpr float kSpacing = 8.0f;  // metres between grid points, as the landscape has them

// FNV-1a over the bytes of plain values.
class Hash {
 public:
  template <typename T>
  void Add(const T& value) {
    // Keeps out structs, whose padding bytes could differ between equal values and change the key.
    static_assert(std::is_arithmetic_v<T>);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // The unsigned product wraps modulo 2^64, as FNV-1a expects.
    for (const unsigned char b : bytes) state = (state ^ b) * 1099511628211ull;
  }
  void Add(glm::vec2 v) {
    Add(v.x);
    Add(v.y);
  }
  // Counts as 64-bit on every platform, so a 32-bit build (WebAssembly)
  // names the same height field as the 64-bit desktop build does.
  void AddCount(size_t n) { Add(static_cast<uint64_t>(n)); }
  uint64_t Value() const { return state; }

 private:
  uint64_t state = 14695981039346656037ull;
};

std::filesystem::path FileFor(const std::filesystem::path& folder, uint64_t key) {
  return folder / fmt::format("{:016x}.ground", key);
}

}  // namespace

GroundGrid GroundGridFor(const LevelFile& file) {
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& q : file.road->Samples()) {
    lo = glm::min(lo, q.at);
    hi = glm::max(hi, q.at);
  }
  GroundGrid grid;
  // Snapped down to a multiple of the spacing: a midpoint of 101 gives 96.
  grid.centre = glm::floor((lo + hi) * 0.5f / kSpacing) * kSpacing;
  const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
  // Adds about 350 m on each side, then rounds up to whole blocks of 16 cells. A 1000 m extent
  // gives 1700 / 8 / 16 = 13.3, so 14 blocks: 224 cells, 225 points and 1792 m. Extents up to 324
  // m get the minimum of 128 cells.
  const int cells = std::max(128, static_cast<int>(std::ceil((extent + 700.0f) / kSpacing / 16.0f)) * 16);
  grid.resolution = cells + 1;
  grid.size = static_cast<float>(cells) * kSpacing;
  return grid;
}

// Needs a non-null road. Any new input to the height field must be added here, or an outdated file
// would still match.
uint64_t GroundKey(const LevelFile& file, const GroundGrid& grid) {
  Hash h;
  h.Add(kVersion);
  h.Add(grid.centre);
  h.Add(grid.resolution);
  h.Add(grid.size);
  h.Add(file.seed);
  h.Add(file.hills);
  h.Add(file.mountains);
  const engine::Road& road = *file.road;
  h.Add(road.Width());
  // Each list is preceded by its count; otherwise three checkpoints and no bridge would feed the
  // same values as one bridge's from, to and width.
  h.AddCount(road.Samples().size());
  for (const auto& q : road.Samples()) {
    h.Add(q.at);
    h.Add(q.height);
    h.Add(q.s);
    h.Add(q.width);
  }
  h.AddCount(road.Checkpoints().size());
  for (const float along : road.Checkpoints()) h.Add(along);
  h.AddCount(road.Bridges().size());
  for (const auto& span : road.Bridges()) {
    h.Add(span.from);
    h.Add(span.to);
    h.Add(span.width);
  }
  h.AddCount(file.fuelStations.size());
  for (const auto& fs : file.fuelStations) {
    h.Add(fs.along);
    h.Add(fs.across);
  }
  return h.Value();
}

std::filesystem::path GroundFolder() { return engine::ContentRoot() / "terrain"; }

bool ReadBakedGround(const std::filesystem::path& folder, const LevelFile& file, const GroundGrid& grid,
                     std::vector<float>& heights) {
  // Must come before GroundKey, which dereferences the road.
  if (!file.road || grid.resolution <= 0) return false;
  const uint64_t key = GroundKey(file, grid);
  const std::filesystem::path path = FileFor(folder, key);
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;  // not baked: a level file of a test's own, say
  char magic[sizeof kMagic] = {};
  uint64_t storedKey = 0;
  uint32_t resolution = 0;
  in.read(magic, sizeof magic);
  in.read(reinterpret_cast<char*>(&storedKey), sizeof storedKey);
  in.read(reinterpret_cast<char*>(&resolution), sizeof resolution);
  const size_t count = static_cast<size_t>(grid.resolution) * static_cast<size_t>(grid.resolution);
  // One stream test covers all three reads, since reads after a failed one do nothing. The array
  // size comes from the caller's grid, never from the file.
  if (!in || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || storedKey != key ||
      resolution != static_cast<uint32_t>(grid.resolution)) {
    engine::LogError("ground", path.string(), "not a baked height field of this level; the ground is made afresh");
    return false;
  }
  std::vector<float> read(count);
  in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(count * sizeof(float)));
  // Trailing bytes are refused as well as missing ones, and so is a NaN or infinite height.
  if (!in || in.peek() != std::ifstream::traits_type::eof() ||
      !std::all_of(read.begin(), read.end(), [](float v) { return std::isfinite(v); })) {
    engine::LogError("ground", path.string(), "cut short or damaged; the ground is made afresh");
    return false;
  }
  // Replaced only after every check, so a failed read leaves the caller's heights untouched.
  heights = std::move(read);
  return true;
}

bool WriteBakedGround(const std::filesystem::path& folder, const LevelFile& file, const GroundGrid& grid,
                      const std::vector<float>& heights) {
  const size_t count = static_cast<size_t>(grid.resolution) * static_cast<size_t>(grid.resolution);
  if (heights.size() != count) {
    engine::LogError("ground", folder.string(), "the heights do not fill the grid");
    return false;
  }
  std::error_code error;
  // The error is not examined here: if the folder is missing, the open below fails and the final
  // stream test reports it.
  std::filesystem::create_directories(folder, error);
  const uint64_t key = GroundKey(file, grid);
  const std::filesystem::path path = FileFor(folder, key);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const uint32_t resolution = static_cast<uint32_t>(grid.resolution);
  out.write(kMagic, sizeof kMagic);
  out.write(reinterpret_cast<const char*>(&key), sizeof key);
  out.write(reinterpret_cast<const char*>(&resolution), sizeof resolution);
  out.write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(count * sizeof(float)));
  // Closing flushes the buffer, so a late failure such as a full disk shows up before the test.
  out.close();
  if (!out) {
    engine::LogError("ground", path.string(), "cannot be written");
    return false;
  }
  return true;
}

}  // namespace scenes
