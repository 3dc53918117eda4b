// picgen: draws the promotion server's pictures at build time, so no
// picture is downloaded or kept in the source tree.
//
//   picgen CATALOGUE OUT_DIR
//
// writes OUT_DIR/games/LINE (a PNG named by the whole catalogue line, as
// the game asks for it) for every line of CATALOGUE, and OUT_DIR/default.png,
// the single promotion picture. Each game's icon is a rounded tile in a
// colour worked out from its id, with a motif for its category.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgb {
  float r, g, b;
};

struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height * 4), 0) {}
  // Blends `c` at `alpha` into pixel (x, y).
  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0.0f) return;
    uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
    const float a = std::min(alpha, 1.0f), keep = 1.0f - a;
    p[0] = static_cast<uint8_t>(p[0] * keep + c.r * 255.0f * a);
    p[1] = static_cast<uint8_t>(p[1] * keep + c.g * 255.0f * a);
    p[2] = static_cast<uint8_t>(p[2] * keep + c.b * 255.0f * a);
    p[3] = static_cast<uint8_t>(std::min(255.0f, p[3] + 255.0f * a));
  }
  // Fills where `inside` (a signed distance, negative inside) holds, with a soft pixel edge.
  template <class Shape>
  void Fill(Rgb c, Shape distance) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Blend(x, y, c, std::clamp(0.5f - distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f));
  }
};

float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::abs(x - cx) - (hw - r), qy = std::abs(y - cy) - (hh - r);
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

Rgb Hue(float h, float s, float v) {
  const float k[3] = {5.0f, 3.0f, 1.0f};
  float out[3];
  for (int i = 0; i < 3; ++i) {
    const float t = std::fmod(k[i] + h * 6.0f, 6.0f);
    out[i] = v - v * s * std::max(0.0f, std::min({t, 4.0f - t, 1.0f}));
  }
  return {out[0], out[1], out[2]};
}

uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A game's tile: its colour from its id, a motif from its category digit.
Canvas GameIcon(const std::string& id, int category) {
  const int n = 128;
  Canvas c(n, n);
  const float hue = static_cast<float>(Hash(id) % 360u) / 360.0f;
  c.Fill(Hue(hue, 0.65f, 0.85f), [&](float x, float y) { return RoundedBox(x, y, 64, 64, 62, 62, 22); });
  c.Fill(Hue(hue, 0.7f, 0.6f), [&](float x, float y) { return RoundedBox(x, y, 64, 100, 62, 26, 14) + (y < 86 ? 99.0f : 0.0f); });
  const Rgb white{1.0f, 1.0f, 1.0f};
  switch (category) {
    case 4:  // simulation: a truck side on
      c.Fill(white, [](float x, float y) { return RoundedBox(x, y, 52, 60, 30, 18, 4); });
      c.Fill(white, [](float x, float y) { return RoundedBox(x, y, 94, 66, 14, 12, 4); });
      for (float cx : {36.0f, 66.0f, 96.0f}) {
        c.Fill({0.15f, 0.15f, 0.18f}, [cx](float x, float y) { return Circle(x, y, cx, 84, 10); });
        c.Fill({0.75f, 0.75f, 0.78f}, [cx](float x, float y) { return Circle(x, y, cx, 84, 4); });
      }
      break;
    case 3:  // parking: a P in a ring
      c.Fill(white, [](float x, float y) { return std::abs(Circle(x, y, 64, 58, 34)) - 5.0f; });
      c.Fill(white, [](float x, float y) { return RoundedBox(x, y, 54, 58, 5, 22, 2); });
      c.Fill(white, [](float x, float y) { return std::abs(Circle(x, y, 64, 48, 12)) - 4.5f + (x < 56 ? 99.0f : 0.0f); });
      break;
    default:  // action and the rest: a star burst
      c.Fill(white, [](float x, float y) {
        const float a = std::atan2(y - 58, x - 64), r = 18.0f + 14.0f * std::pow(std::abs(std::cos(a * 2.5f)), 3.0f);
        return std::hypot(x - 64, y - 58) - r;
      });
      break;
  }
  return c;
}

// The single promotion picture: a wide banner (any size is used whole).
Canvas DefaultPicture() {
  Canvas c(240, 120);
  c.Fill({0.95f, 0.6f, 0.1f}, [](float x, float y) { return RoundedBox(x, y, 120, 60, 118, 58, 18); });
  c.Fill({0.1f, 0.12f, 0.16f}, [](float x, float y) { return RoundedBox(x, y, 120, 96, 118, 22, 10) + (y < 84 ? 99.0f : 0.0f); });
  for (int i = 0; i < 3; ++i) {
    const float cx = 60.0f + 60.0f * static_cast<float>(i);
    c.Fill(Hue(0.1f * static_cast<float>(i) + 0.5f, 0.6f, 0.9f), [cx](float x, float y) { return RoundedBox(x, y, cx, 50, 22, 22, 7); });
  }
  return c;
}

bool Write(const fs::path& file, const Canvas& c) {
  if (!stbi_write_png(file.string().c_str(), c.w, c.h, 4, c.px.data(), c.w * 4)) {
    std::fprintf(stderr, "picgen: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picgen CATALOGUE OUT_DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "picgen: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path out = argv[2];
  std::error_code ec;
  fs::create_directories(out / "games", ec);
  bool ok = Write(out / "default.png", DefaultPicture());
  std::istringstream lines(body);
  for (std::string line; std::getline(lines, line);) {
    // A line names a file: nothing that climbs out of the folder.
    if (line.empty() || line.find('/') != std::string::npos || line == "." || line == "..") continue;
    const size_t underscore = line.rfind('_');
    const int category = underscore != std::string::npos && underscore + 1 < line.size() ? line[underscore + 1] - '0' : 0;
    ok = Write(out / "games" / line, GameIcon(line.substr(0, line.find('_')), category)) && ok;
  }
  return ok ? 0 : 1;
}
