// Level files: parsing, checking and the road curve.
#include "scenes/level_file.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "engine/content_root.h"
#include "engine/log.h"

namespace scenes {
namespace {

using json = nlohmann::json;
constexpr float kSampleStep = 2.0f;      // metres between road samples
constexpr float kOnRoad = 1.5f;          // a checkpoint this near the centre line is on the road
constexpr const char* kBiomes[] = {"meadow", "pine", "canyon", "snow", "autumn", "quarry"};

std::filesystem::path& Directory() {
  static std::filesystem::path dir = engine::ContentRoot() / "levels";
  return dir;
}

// What is wrong with a file: the field, and why.
struct Fault {
  std::string field, why;
};

const json& Field(const json& parent, const std::string& path, const char* key) {
  if (!parent.is_object() || !parent.contains(key)) throw Fault{path + key, "is missing"};
  return parent.at(key);
}

float Number(const json& value, const std::string& field, float lo, float hi) {
  if (!value.is_number()) throw Fault{field, "is not a number"};
  const double v = value.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) throw Fault{field, fmt::format("{} is outside {} to {}", v, lo, hi)};
  return static_cast<float>(v);
}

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

std::optional<LevelFile::Cargo> CargoByKey(const std::string& key) {
  for (int i = 0; i < 5; ++i)
    if (key == CargoKey(static_cast<LevelFile::Cargo>(i))) return static_cast<LevelFile::Cargo>(i);
  return std::nullopt;
}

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
  List(points, "road.points", LevelLimits::points);
  glm::vec2 lo(LevelLimits::coordinate), hi(-LevelLimits::coordinate);
  float chords = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string path = fmt::format("road.points[{}]", i);
    const json& p = points[i];
    if (!p.is_array() || p.size() != 3) throw Fault{path, "is not [x, z, height]"};
    level.roadPoints.push_back({Coordinate(p[0], path + "[0]"), Coordinate(p[1], path + "[1]"),
                                Number(p[2], path + "[2]", -500.0f, 500.0f)});
    const glm::vec2 at(level.roadPoints[i]);
    lo = glm::min(lo, at);
    hi = glm::max(hi, at);
    if (i == 0) continue;
    const float step = glm::distance(at, glm::vec2(level.roadPoints[i - 1]));
    if (step < 0.5f) throw Fault{path, "lies on the point before it"};
    chords += step;
  }
  // The ground is built over the box around the road, and the road's
  // samples, props and barriers grow with its length: both are bounded
  // before anything is built. The curve is never shorter than its chords.
  const glm::vec2 box = hi - lo;
  if (std::max(box.x, box.y) > LevelLimits::extent)
    throw Fault{"road.points", fmt::format("span {:.1f} m by {:.1f} m, more than {} m across", box.x, box.y,
                                           LevelLimits::extent)};
  const auto tooLong = [](float metres) {
    return Fault{"road", fmt::format("is {:.1f} m long, more than {} m", metres, LevelLimits::roadLength)};
  };
  if (chords > LevelLimits::roadLength) throw tooLong(chords);
  level.road = LevelRoad(level.roadPoints, level.roadWidth);
  const float length = level.road.Length();
  if (length > LevelLimits::roadLength) throw tooLong(length);
  if (road.contains("bridges")) {
    const json& bridges = List(road.at("bridges"), "road.bridges", LevelLimits::bridges);
    for (size_t i = 0; i < bridges.size(); ++i) {
      const std::string path = fmt::format("road.bridges[{}].", i);
      LevelFile::Span span;
      span.from = Number(Field(bridges[i], path, "from"), path + "from", 0.0f, length);
      span.to = Number(Field(bridges[i], path, "to"), path + "to", span.from + 4.0f, length);
      if (bridges[i].contains("width"))
        span.width = Number(bridges[i].at("width"), path + "width", 4.5f, level.roadWidth);
      level.bridges.push_back(span);
    }
  }

  const json& checkpoints = Field(root, "", "checkpoints");
  if (!checkpoints.is_array() || checkpoints.empty()) throw Fault{"checkpoints", "needs at least one checkpoint"};
  List(checkpoints, "checkpoints", LevelLimits::checkpoints);
  float previous = -1.0f;
  for (size_t i = 0; i < checkpoints.size(); ++i) {
    const std::string path = fmt::format("checkpoints[{}].", i);
    const json& c = checkpoints[i];
    LevelFile::Checkpoint cp;
    cp.at = Point2(Field(c, path, "at"), path + "at");
    const std::string task = Text(Field(c, path, "task"), path + "task");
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
    cp.heading = Text(Field(c, path, "heading"), path + "heading");
    cp.message = Text(Field(c, path, "message"), path + "message", LevelLimits::messageBytes);
    const auto near = level.road.Nearest(cp.at, 200.0f);
    if (!near || near->distance > kOnRoad)
      throw Fault{path + "at", near ? fmt::format("is {:.1f} m off the road", near->distance) : "is off the road"};
    cp.along = level.road.Samples()[near->index].s;
    if (cp.along <= previous) throw Fault{path + "at", "comes before the checkpoint ahead of it along the road"};
    previous = cp.along;
    level.checkpoints.push_back(cp);
  }
  level.fuelStations = Roadsides(root, "fuelStations", LevelLimits::fuelStations, length);
  level.obstacles = Roadsides(root, "obstacles", LevelLimits::obstacles, length);
  level.animals = Roadsides(root, "animals", LevelLimits::animals, length);

  level.fuelConsumptionRate = Number(Field(root, "", "fuelConsumptionRate"), "fuelConsumptionRate", 0.01f, 20.0f);
  level.waitToComplete = Number(Field(root, "", "waitToComplete"), "waitToComplete", 0.0f, 60.0f);
  level.completeReward = static_cast<int32_t>(Number(Field(root, "", "completeReward"), "completeReward", 0.0f, 1e6f));
  level.timeReward = static_cast<int32_t>(Number(Field(root, "", "timeReward"), "timeReward", 0.0f, 1e6f));
  return level;
}

glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t) {
  // Centripetal parameterisation (alpha 0.5): no loops or cusps on uneven spacing.
  const auto knot = [](const glm::vec3& a, const glm::vec3& b) {
    return std::max(std::sqrt(glm::distance(a, b)), 1e-3f);
  };
  const float t0 = 0.0f, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  const float u = t1 + (t2 - t1) * t;
  const glm::vec3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
  const glm::vec3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
  const glm::vec3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
  const glm::vec3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
  const glm::vec3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
  return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

// An exception's text fit for one log line: without the parser's tag and
// without the file's own bytes it quotes (a token can be the whole file).
std::string Brief(std::string_view what) {
  if (const size_t tag = what.find("] "); what.starts_with("[json.exception.") && tag != what.npos)
    what.remove_prefix(tag + 2);
  what = what.substr(0, what.find("; last read"));
  std::string out;
  for (const char c : what.substr(0, 160)) out += c >= ' ' && c <= '~' ? c : '?';
  return what.size() > 160 ? out + "..." : out;
}

// The file's text. Only a regular file is read (a FIFO would wait for a
// writer, a device such as /dev/zero never ends), opened without blocking,
// and never more than the limit, whatever the file claims or does meanwhile.
std::string ReadText(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Fault{"(file)", fmt::format("cannot be read ({})", std::generic_category().message(errno))};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw Fault{"(file)", "is not a regular file"};
  constexpr size_t most = LevelLimits::fileBytes;
  const Fault tooLarge{"(file)", fmt::format("is more than {} bytes", most)};
  if (static_cast<uintmax_t>(info.st_size) > most) throw tooLarge;
  std::string text(most + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Fault{"(file)", fmt::format("cannot be read ({})", std::generic_category().message(errno))};
    }
    got += static_cast<size_t>(n);
  }
  if (got > most) throw tooLarge;
  text.resize(got);
  return text;
}

}  // namespace

LevelRoad::LevelRoad(const std::vector<glm::vec3>& points, float roadWidth) : width(roadWidth) {
  if (points.size() < 2) return;
  // The curve in (x, height, z), densely, then every kSampleStep metres of ground distance.
  std::vector<glm::vec3> p;
  for (const glm::vec3& q : points) p.push_back({q.x, q.z, q.y});
  std::vector<glm::vec3> dense;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const glm::vec3 p0 = i > 0 ? p[i - 1] : p[0] * 2.0f - p[1];
    const glm::vec3 p3 = i + 2 < p.size() ? p[i + 2] : p[i + 1] * 2.0f - p[i];
    const int steps = std::max(2, static_cast<int>(std::ceil(glm::distance(p[i], p[i + 1]) / 0.5f)));
    for (int k = 0; k < steps; ++k)
      dense.push_back(CatmullRom(p0, p[i], p[i + 1], p3, static_cast<float>(k) / static_cast<float>(steps)));
  }
  dense.push_back(p.back());
  samples.push_back({{dense[0].x, dense[0].z}, dense[0].y, 0.0f});
  float s = 0.0f, next = kSampleStep;
  for (size_t i = 1; i < dense.size(); ++i) {
    const glm::vec2 a{dense[i - 1].x, dense[i - 1].z}, b{dense[i].x, dense[i].z};
    const float d = glm::distance(a, b);
    while (d > 0.0f && s + d >= next) {
      const float t = (next - s) / d;
      samples.push_back({a + (b - a) * t, dense[i - 1].y + (dense[i].y - dense[i - 1].y) * t, next});
      next += kSampleStep;
    }
    s += d;
  }
  if (s - samples.back().s > 0.05f) samples.push_back({{dense.back().x, dense.back().z}, dense.back().y, s});

  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const Sample& q : samples) {
    lo = glm::min(lo, q.at);
    hi = glm::max(hi, q.at);
  }
  origin = glm::ivec2(glm::floor(lo / cell));
  cells = glm::ivec2(glm::floor(hi / cell)) - origin + 1;
  buckets.assign(static_cast<size_t>(cells.x) * static_cast<size_t>(cells.y), {});
  for (uint32_t i = 0; i < samples.size(); ++i) {
    const glm::ivec2 c = glm::ivec2(glm::floor(samples[i].at / cell)) - origin;
    buckets[static_cast<size_t>(c.y) * static_cast<size_t>(cells.x) + static_cast<size_t>(c.x)].push_back(i);
  }
}

size_t LevelRoad::IndexAt(float s) const {
  if (samples.empty()) return 0;
  const auto it = std::lower_bound(samples.begin(), samples.end(), s, [](const Sample& q, float v) { return q.s < v; });
  return static_cast<size_t>(std::min<std::ptrdiff_t>(it - samples.begin(), static_cast<std::ptrdiff_t>(samples.size()) - 1));
}

glm::vec3 LevelRoad::At(float s) const {
  if (samples.empty()) return glm::vec3(0.0f);
  s = std::clamp(s, 0.0f, Length());
  const size_t b = std::max<size_t>(IndexAt(s), 1);
  const Sample &p = samples[b - 1], &q = samples[b];
  const float t = q.s > p.s ? (s - p.s) / (q.s - p.s) : 0.0f;
  const glm::vec2 at = p.at + (q.at - p.at) * t;
  return {at.x, p.height + (q.height - p.height) * t, at.y};
}

glm::vec2 LevelRoad::Direction(float s) const {
  if (samples.size() < 2) return {0.0f, 1.0f};
  const size_t i = IndexAt(s);
  const size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, samples.size() - 1);
  const glm::vec2 d = samples[b].at - samples[a].at;
  return glm::length(d) > 1e-5f ? glm::normalize(d) : glm::vec2(0.0f, 1.0f);
}

std::optional<LevelRoad::Near> LevelRoad::Nearest(glm::vec2 p, float radius) const {
  if (samples.empty()) return std::nullopt;
  const glm::ivec2 c0 = glm::ivec2(glm::floor((p - radius) / cell)) - origin;
  const glm::ivec2 c1 = glm::ivec2(glm::floor((p + radius) / cell)) - origin;
  std::optional<Near> best;
  float bestSq = radius * radius;
  for (int y = std::max(c0.y, 0); y <= std::min(c1.y, cells.y - 1); ++y)
    for (int x = std::max(c0.x, 0); x <= std::min(c1.x, cells.x - 1); ++x)
      for (uint32_t i : buckets[static_cast<size_t>(y) * static_cast<size_t>(cells.x) + static_cast<size_t>(x)]) {
        const glm::vec2 d = samples[i].at - p;
        const float sq = glm::dot(d, d);
        if (sq <= bestSq) {
          bestSq = sq;
          best = Near{i, 0.0f};
        }
      }
  if (!best) return best;
  // Between the nearest sample and its neighbours the line is straight enough.
  float distance = std::sqrt(bestSq);
  for (size_t j : {best->index > 0 ? best->index - 1 : best->index, best->index + 1}) {
    if (j >= samples.size() || j == best->index) continue;
    const glm::vec2 a = samples[best->index].at, b = samples[j].at;
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    distance = std::min(distance, glm::distance(p, a + ab * t));
  }
  best->distance = distance;
  return best;
}

float LevelRoad::MaxGrade() const {
  float worst = 0.0f;
  for (float s = 0.0f; s + 20.0f <= Length(); s += kSampleStep)
    worst = std::max(worst, std::abs(At(s + 20.0f).y - At(s).y) / 20.0f);
  return worst;
}

float LevelRoad::MinRadius() const {
  float tightest = 1e9f;
  for (float s = 0.0f; s + 20.0f <= Length(); s += kSampleStep) {
    const glm::vec2 a = Direction(s), b = Direction(s + 20.0f);
    const float turn = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    if (turn > 1e-4f) tightest = std::min(tightest, 20.0f / turn);
  }
  return tightest;
}

std::filesystem::path LevelDirectory() { return Directory(); }
void SetLevelDirectory(std::filesystem::path dir) { Directory() = std::move(dir); }

const char* CargoKey(LevelFile::Cargo kind) {
  switch (kind) {
    case LevelFile::Cargo::Wood: return "wood";
    case LevelFile::Cargo::Pipes: return "pipes";
    case LevelFile::Cargo::Barrels: return "barrels";
    case LevelFile::Cargo::Rocks: return "rocks";
    case LevelFile::Cargo::Haystacks: return "haystacks";
  }
  return "wood";
}

std::optional<LevelFile> ReadLevelFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  const auto refuse = [&](std::string_view field, std::string_view why) {
    engine::LogError("level", name, fmt::format("{}: {}; using the built-in route", field, why));
    return std::nullopt;
  };
  // Whatever goes wrong while reading a file is the file's fault, the
  // parser's own complaints (a number too large for a double is one) included.
  try {
    const std::string text = ReadText(file);
    json root;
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

LevelFile BuiltInLevel(int index) {
  LevelFile level;
  level.name = fmt::format("Level {}", index + 1);
  level.builtIn = true;
  level.seed = static_cast<uint32_t>(index * 7 + 3);
  level.hills = 10.0f;
  level.mountains = 30.0f;
  level.roadPoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 120.0f, 0.0f}, {0.0f, 240.0f, 0.0f}, {0.0f, 300.0f, 0.0f}};
  level.road = LevelRoad(level.roadPoints, level.roadWidth);
  LevelFile::Checkpoint load;
  load.at = {0.0f, 120.0f};
  load.task = LevelFile::Task::Pickup;
  load.cargo = LevelFile::Cargo::Wood;
  load.heading = "Pickup";
  load.message = "Drive into the marked yard to load the logs.";
  load.along = 120.0f;
  LevelFile::Checkpoint drop;
  drop.at = {0.0f, 240.0f};
  drop.task = LevelFile::Task::Drop;
  drop.message = "Deliver your load to the marked yard to unload it.";
  drop.along = 240.0f;
  level.checkpoints = {load, drop};
  level.fuelStations = {{60.0f, 9.0f}};
  level.obstacles = {{80.0f, -10.0f}};
  level.animals = {{180.0f, 7.5f}};
  level.fuelConsumptionRate = 1.0f;
  return level;
}

LevelFile LoadLevel(int index, const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / fmt::format("{:02}.json", index + 1);
  if (auto level = ReadLevelFile(file)) return *std::move(level);
  return BuiltInLevel(index);
}

}  // namespace scenes
