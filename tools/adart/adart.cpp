// adart: draws the house ad network's creative pictures as PNGs into the
// folder given on the command line (the build runs it): full-screen
// creatives for interstitial, rewarded and app-open ads and banner strips,
// a truck on a road under a coloured sky, in one of the game's landscapes
// (meadow, snow, canyon, forest), with a headline in DejaVu Sans Bold and
// the "Ad" mark in the corner. Several per kind, for the house network to
// rotate. The same bytes on every run. Usage: adart OUT_DIR FONT.ttf
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Paints each row of main's table onto a fresh canvas, back to front, and saves it as a PNG. Draw
// lays down the sky, landscape, road, truck, headline, coins and mark in that order, and later
// shapes simply cover earlier ones. Every shape ends in Canvas::Blend, which drops pixels outside
// the picture and turns colours from 0..1 into bytes. Most sizes are written for a 720-pixel-high
// picture and multiplied by a scale, so one set of numbers serves both formats. main loads the
// font once and lends it to every drawing.
struct Rgb {
  float r, g, b;
};
// t = 0 gives a and t = 1 gives b; t is not clamped.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

class Canvas {
 public:
  // Three bytes a pixel, rows from the top down, all black at first. Widening w first makes the
  // whole product a size_t.
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {}
  // Shapes may hang over the edges, since outside pixels are skipped here. Colour parts must stay
  // within 0..1: only alpha is capped, and a result above 255 would wrap in the byte.
  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    const float a = std::min(alpha, 1.0f);
    const float in[3] = {c.r, c.g, c.b};
    // For example, white at alpha 0.5 over a byte of 100 gives 50 + 127.5, rounded to 178.
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(p[i] * (1 - a) + 255.0f * in[i] * a));
  }
  void Gradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Blend(x, y, Mix(top, bottom, static_cast<float>(y) / height), 1);
  }
  // Edges are cut to whole pixels and the far ones are left out, so rectangles sharing an edge
  // neither overlap nor leave a gap. One from 10.2 to 10.8 draws nothing.
  void Rect(float x0, float y0, float x1, float y1, Rgb c) {
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
      for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) Blend(x, y, c, 1);
  }
  // A triangle with a flat base on `base` and its apex at (ax, top): mountains, conifers.
  void Peak(float x0, float x1, float base, float ax, float top, Rgb c) {
    for (int y = static_cast<int>(top); y < static_cast<int>(base); ++y) {
      // t runs from 0 at the apex to 1 at the base, and each row spans that share of the width:
      // halfway down, a base of 520 gives a row of 260. The max keeps a peak less than a pixel
      // high from dividing by zero.
      const float t = (y - top) / std::max(base - top, 1.0f);
      Rect(ax + (x0 - ax) * t, static_cast<float>(y), ax + (x1 - ax) * t, static_cast<float>(y + 1), c);
    }
  }
  // The alpha is how far the pixel's centre lies inside the rim plus a half, so a centre exactly
  // on the rim is half covered and the edge comes out smooth. The loops reach one pixel past the
  // radius to take in that edge.
  void Disc(float cx, float cy, float r, Rgb c) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
      for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x)
        Blend(x, y, c, std::clamp(r - std::hypot(x + 0.5f - cx, y + 0.5f - cy) + 0.5f, 0.0f, 1.0f));
  }
  // A headline centred at (cx, baseline).
  void Text(const stbtt_fontinfo& font, const std::string& text, float cx, float baseline, float px, Rgb c) {
    const float scale = stbtt_ScaleForPixelHeight(&font, px);
    float w = 0;
    // A first pass adds up the advances so that the second can start half the width left of cx.
    // Each char is passed as a code point, so the text must be plain ASCII.
    for (char ch : text) {
      int advance, bearing;
      stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
      w += advance * scale;
    }
    float x = cx - w / 2;
    for (char ch : text) {
      int gw, gh, xo, yo, advance, bearing;
      // xo and yo lead from the pen on the baseline to the bitmap's top left corner. A space has
      // an empty bitmap, so the loops do nothing and only the advance moves the pen.
      unsigned char* glyph = stbtt_GetCodepointBitmap(&font, scale, scale, ch, &gw, &gh, &xo, &yo);
      for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i)
          Blend(static_cast<int>(x) + xo + i, static_cast<int>(baseline) + yo + j, c, glyph[j * gw + i] / 255.0f);
      stbtt_FreeBitmap(glyph, nullptr);
      stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
      // The pen stays a float and is cut to a pixel only for drawing, so the rounding does not add
      // up along the line.
      x += advance * scale;
    }
  }
  bool Save(const std::filesystem::path& path) const {
    return stbi_write_png(path.string().c_str(), width, height, 3, pixels.data(), width * 3) != 0;
  }
  int width, height;

 private:
  std::vector<uint8_t> pixels;
};

// x is the truck's left end and ground the road's top edge. At s = 1 it is 255 pixels long, and
// its wheels, drawn last over the body, reach 2 pixels below ground.
void Truck(Canvas& c, float x, float ground, float s, Rgb body) {
  c.Rect(x, ground - 70 * s, x + 190 * s, ground - 18 * s, body);                           // cargo box
  c.Rect(x + 195 * s, ground - 58 * s, x + 255 * s, ground - 18 * s, Mix(body, {0, 0, 0}, 0.3f));  // cab
  c.Rect(x + 210 * s, ground - 52 * s, x + 245 * s, ground - 36 * s, {0.75f, 0.9f, 1.0f});   // window
  for (float wx : {40.0f, 90.0f, 225.0f}) {
    c.Disc(x + wx * s, ground - 14 * s, 16 * s, {0.1f, 0.1f, 0.12f});
    c.Disc(x + wx * s, ground - 14 * s, 7 * s, {0.6f, 0.6f, 0.62f});
  }
}

enum class Land { Meadow, Snow, Canyon, Forest };

// main fills this by position, so the order of the fields must match its table. land comes last so
// that a row may leave it out and get the meadow.
struct Creative {
  const char* file;
  int width, height;
  Rgb skyTop, skyBottom, truck;
  const char* headline;
  // Has an effect on full-screen creatives only; Draw ignores it for banners.
  bool coins;
  Land land = Land::Meadow;
};

// The landscape behind the road: hills, snowy peaks, red mesas or dark pines.
void Landscape(Canvas& c, Land land, float ground, float s) {
  // Places are shares of the width, while sizes follow s, so a banner gets the same number of
  // shapes, smaller and further apart.
  const float w = static_cast<float>(c.width);
  switch (land) {
    case Land::Meadow:
      // The centres lie 60 units below the ground, so hills of radius 200 and 240 rise 140 and 180
      // above it. The road, painted later, hides their lower parts.
      for (int i = 0; i < 5; ++i)
        c.Disc(w * (0.1f + 0.22f * i), ground + 60 * s, 200 * s + 40 * s * (i % 2), {0.35f, 0.6f, 0.3f});
      break;
    case Land::Snow:
      for (int i = 0; i < 4; ++i) {
        const float ax = w * (0.12f + 0.27f * i), top = ground - (260 + 60 * (i % 2)) * s;
        c.Peak(ax - 260 * s, ax + 260 * s, ground, ax, top, {0.55f, 0.6f, 0.7f});
        // Shares the grey peak's apex and is drawn over it, which whitens the top 90 units.
        c.Peak(ax - 80 * s, ax + 80 * s, top + 90 * s, ax, top, {0.97f, 0.98f, 1.0f});
      }
      c.Rect(0, ground - 20 * s, w, ground, {0.93f, 0.95f, 0.98f});
      break;
    case Land::Canyon:
      for (int i = 0; i < 4; ++i) {
        const float x = w * (0.05f + 0.26f * i), top = ground - (180 + 70 * (i % 2)) * s;
        c.Rect(x, top, x + 200 * s, ground, {0.75f, 0.38f, 0.22f});
        // A darker lip that sticks out 10 units on both sides of the mesa.
        c.Rect(x - 10 * s, top, x + 210 * s, top + 18 * s, {0.62f, 0.3f, 0.18f});
      }
      break;
    case Land::Forest:
      for (int i = 0; i < 18; ++i) {
        // Heights cycle through 140, 190 and 240 units. At a width of 1280 the trees stand about
        // 73 pixels apart and are 80 wide, so their feet overlap into a closed wood.
        const float ax = w * (0.03f + 0.057f * i), h = (140 + 50 * (i % 3)) * s;
        c.Peak(ax - 40 * s, ax + 40 * s, ground, ax, ground - h, {0.1f, 0.3f + 0.04f * (i % 2), 0.15f});
      }
      break;
  }
}

// The mark every creative carries: "Ad" on a light tab, `left` pixels in from the left edge.
void AdMark(Canvas& c, const stbtt_fontinfo& font, float px, float left) {
  // Everything is a multiple of the letter size px: at 40 the tab is 76 wide and runs from y = 16
  // to 60, with the text centred on half its width.
  c.Rect(left, px * 0.4f, left + px * 1.9f, px * 1.5f, {0.98f, 0.85f, 0.25f});
  c.Text(font, "Ad", left + px * 0.95f, px * 1.28f, px, {0.1f, 0.1f, 0.1f});
}

void Draw(const Creative& cr, const stbtt_fontinfo& font, const std::filesystem::path& dir) {
  Canvas c(cr.width, cr.height);
  // 1 for a height of 720, about 0.14 for a banner 100 high.
  const float s = cr.height / 720.0f;
  // 640 x 100 is a banner, as 640 > 400; 1280 x 720 is not.
  const bool banner = cr.width > 4 * cr.height;
  c.Gradient(cr.skyTop, cr.skyBottom);
  const float ground = cr.height * (banner ? 0.92f : 0.78f);
  Landscape(c, cr.land, ground, s);
  // Has to follow the landscape, as it covers whatever hangs below the ground line.
  c.Rect(0, ground, cr.width, cr.height, {0.22f, 0.22f, 0.25f});
  for (float x = 0; x < cr.width; x += 120 * s) c.Rect(x, ground + 40 * s, x + 60 * s, ground + 48 * s, {0.95f, 0.85f, 0.3f});
  if (banner) {
    // The banner's truck has its own scale: 100 / 95 makes it about 268 pixels long, where 2.2 * s
    // would leave it under 80.
    Truck(c, cr.width * 0.04f, ground, cr.height / 95.0f, cr.truck);
    c.Text(font, cr.headline, cr.width * 0.62f, cr.height * 0.66f, cr.height * 0.5f, {1, 1, 1});
  } else {
    Truck(c, cr.width * 0.3f, ground, 2.2f * s, cr.truck);
    c.Text(font, cr.headline, cr.width / 2.0f, cr.height * 0.3f, 96 * s, {1, 1, 1});
    if (cr.coins)
      for (int i = 0; i < 5; ++i) {
        // Both discs share a centre, so the darker one remains as a rim 10 units wide. At a height
        // of 720 the row ends at y = 358, above the truck's roof at about 408.
        c.Disc(cr.width * (0.2f + 0.15f * i), cr.height * 0.45f, 34 * s, {0.85f, 0.65f, 0.1f});
        c.Disc(cr.width * (0.2f + 0.15f * i), cr.height * 0.45f, 24 * s, {1.0f, 0.85f, 0.25f});
      }
  }
  // Top left on full-screen creatives; a banner's at its right end, clear of the truck.
  const float mark = banner ? cr.height * 0.3f : 40.0f * s;
  // Drawn last so that nothing covers it. On a 640 x 100 banner the mark is 30, which puts the tab
  // from 568 to 625.
  AdMark(c, font, mark, banner ? cr.width - mark * 2.4f : mark * 0.4f);
  // A failed write is reported and the remaining creatives are still drawn.
  if (!c.Save(dir / cr.file)) std::fprintf(stderr, "adart: cannot write %s\n", (dir / cr.file).string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: adart OUT_DIR FONT.ttf\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // An existing folder is fine; any other failure throws, as no error code is passed.
  std::filesystem::create_directories(dir);
  std::ifstream in(argv[2], std::ios::binary);
  // stb_truetype keeps a pointer to these bytes rather than a copy, so ttf must outlive every use
  // of font. The extra parentheses stop the line from being read as a function declaration.
  const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo font;
  // A file that could not be opened shows up here as empty, and the emptiness test comes first so
  // that the parser does not get an empty buffer.
  if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), 0)) {
    std::fprintf(stderr, "adart: cannot read the font %s\n", argv[2]);
    return 1;
  }
  // The three colours in a row are the sky's top, the sky's bottom and the truck's body.
  const Creative creatives[] = {
      {"interstitial_sunset.png", 1280, 720, {0.95f, 0.45f, 0.2f}, {0.4f, 0.1f, 0.3f}, {0.85f, 0.2f, 0.15f}, "HAUL FURTHER", false},
      {"interstitial_valley.png", 1280, 720, {0.3f, 0.6f, 0.95f}, {0.75f, 0.9f, 0.95f}, {0.2f, 0.5f, 0.2f}, "NEW ROADS AHEAD", false},
      {"rewarded_coins.png", 1280, 720, {0.15f, 0.2f, 0.45f}, {0.45f, 0.3f, 0.6f}, {0.9f, 0.7f, 0.1f}, "WATCH AND EARN", true},
      {"appopen_welcome.png", 1280, 720, {0.1f, 0.45f, 0.45f}, {0.05f, 0.15f, 0.2f}, {0.9f, 0.9f, 0.9f}, "WELCOME BACK", false},
      {"banner_depot.png", 640, 100, {0.2f, 0.3f, 0.5f}, {0.1f, 0.15f, 0.3f}, {0.85f, 0.4f, 0.1f}, "TRUCK DEPOT", false},
      // More of each kind, for the house network to rotate.
      {"interstitial_snow.png", 1280, 720, {0.55f, 0.65f, 0.8f}, {0.85f, 0.9f, 0.96f}, {0.2f, 0.45f, 0.8f}, "CHAINS ON", false, Land::Snow},
      {"interstitial_canyon.png", 1280, 720, {0.95f, 0.7f, 0.4f}, {0.98f, 0.88f, 0.7f}, {0.95f, 0.75f, 0.1f}, "RED ROCK RUN", false, Land::Canyon},
      {"rewarded_fuel.png", 1280, 720, {0.2f, 0.35f, 0.25f}, {0.5f, 0.7f, 0.45f}, {0.25f, 0.6f, 0.3f}, "FREE FILL-UP", true, Land::Forest},
      {"rewarded_bonus.png", 1280, 720, {0.45f, 0.2f, 0.15f}, {0.9f, 0.55f, 0.3f}, {0.78f, 0.45f, 0.16f}, "DOUBLE PAY", true, Land::Canyon},
      {"appopen_snow.png", 1280, 720, {0.35f, 0.45f, 0.6f}, {0.75f, 0.82f, 0.9f}, {0.95f, 0.95f, 0.92f}, "READY TO ROLL", false, Land::Snow},
      {"banner_timber.png", 640, 100, {0.15f, 0.3f, 0.2f}, {0.1f, 0.2f, 0.12f}, {0.2f, 0.45f, 0.8f}, "TIMBER RUNS", false, Land::Forest},
      {"banner_quarry.png", 640, 100, {0.5f, 0.45f, 0.4f}, {0.3f, 0.28f, 0.25f}, {0.95f, 0.75f, 0.1f}, "QUARRY HAULS", false, Land::Canyon},
  };
  for (const Creative& cr : creatives) Draw(cr, font, dir);
  return 0;
}
