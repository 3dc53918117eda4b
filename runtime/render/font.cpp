// Font atlas baking and text layout.
#include "runtime/render/font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/log.h"

namespace runtime {
namespace {

// Every character the game's texts use, with room for names and prices.
std::vector<char32_t> Charset() {
  std::vector<char32_t> set;
  for (char32_t c = 32; c < 127; ++c) set.push_back(c);
  for (char32_t c = 160; c < 256; ++c) set.push_back(c);
  // 0xFFFD has to stay in the set: Find falls back on it.
  for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191,
                     0x2192, 0x2193, 0x2605, 0x2713, 0x2715, 0xFFFD})
    set.push_back(c);
  return set;
}

// One glyph of one face between rendering and packing; its index in `baked` is also its index in
// `rects`.
struct Baked {
  char32_t code;
  int face;
  int width = 0, height = 0, xoff = 0, yoff = 0;
  float advance = 0.0f;
  unsigned char* pixels = nullptr;  // stb's SDF bitmap, freed after packing
};

// A missing file and an empty one both give an empty vector, so the caller tests only for that.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Works in stages: read both files, render each glyph as a distance field, pack the rectangles,
// then copy the pixels into the atlas and fill the glyph tables.
bool Font::Load(const std::string& regularPath, const std::string& boldPath) {
  const std::string paths[2] = {regularPath, boldPath};
  // Each stbtt_fontinfo points into its file's bytes, so these buffers must outlive the last glyph
  // rendered.
  std::vector<unsigned char> files[2];
  stbtt_fontinfo infos[2];
  for (int f = 0; f < 2; ++f) {
    files[f] = ReadFile(paths[f]);
    if (files[f].empty() || !stbtt_InitFont(&infos[f], files[f].data(), stbtt_GetFontOffsetForIndex(files[f].data(), 0))) {
      engine::LogError("font", paths[f], "cannot be read as a TrueType font");
      return false;
    }
  }

  std::vector<Baked> baked;
  const std::vector<char32_t> charset = Charset();
  for (int f = 0; f < 2; ++f) {
    const float scale = stbtt_ScaleForMappingEmToPixels(&infos[f], kBakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&infos[f], &ascent, &descent, &gap);
    faces[f].ascent = static_cast<float>(ascent) * scale;
    faces[f].descent = static_cast<float>(descent) * scale;
    faces[f].lineGap = static_cast<float>(gap) * scale;
    for (char32_t code : charset) {
      const int glyph = stbtt_FindGlyphIndex(&infos[f], static_cast<int>(code));
      // Index 0 means the font lacks the character; leaving it out of the table lets Find use a
      // replacement.
      if (glyph == 0) continue;
      Baked b{code, f};
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&infos[f], glyph, &advance, &bearing);
      b.advance = static_cast<float>(advance) * scale;
      // The outline is at 128 and each pixel of distance changes the value by 128 / 6, about 21,
      // so it reaches 0 six pixels outside. A glyph without an outline, such as a space, gives
      // null and keeps only its advance.
      b.pixels = stbtt_GetGlyphSDF(&infos[f], scale, glyph, kPadding, 128, 128.0f / kPadding, &b.width, &b.height,
                                   &b.xoff, &b.yoff);
      baked.push_back(b);
    }
  }

  std::vector<stbrp_rect> rects(baked.size());
  for (size_t i = 0; i < baked.size(); ++i) {
    rects[i].id = static_cast<int>(i);
    // The extra pixel leaves an empty column and row between neighbours; a glyph without pixels
    // takes no room.
    rects[i].w = baked[i].pixels ? baked[i].width + 1 : 0;
    rects[i].h = baked[i].pixels ? baked[i].height + 1 : 0;
  }
  atlasWidth = 1024;
  bool packed = false;
  for (atlasHeight = 512; atlasHeight <= 4096 && !packed; atlasHeight *= 2) {
    std::vector<stbrp_node> nodes(static_cast<size_t>(atlasWidth));
    stbrp_context context;
    stbrp_init_target(&context, atlasWidth, atlasHeight, nodes.data(), static_cast<int>(nodes.size()));
    packed = stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1;
    // Leaves before the loop step doubles atlasHeight, which must stay the height that fitted.
    if (packed) break;
  }
  if (!packed) {
    for (Baked& b : baked) stbtt_FreeSDF(b.pixels, nullptr);
    engine::LogError("font", regularPath, "glyphs do not fit the atlas");
    return false;
  }

  // Pixels that no glyph covers stay 0, the value for far outside an outline.
  atlas.assign(static_cast<size_t>(atlasWidth) * static_cast<size_t>(atlasHeight), 0);
  const glm::vec2 texel{1.0f / static_cast<float>(atlasWidth), 1.0f / static_cast<float>(atlasHeight)};
  for (size_t i = 0; i < baked.size(); ++i) {
    Baked& b = baked[i];
    Glyph g;
    g.advance = b.advance;
    if (b.pixels) {
      for (int y = 0; y < b.height; ++y)
        std::copy_n(b.pixels + static_cast<size_t>(y) * static_cast<size_t>(b.width), b.width,
                    atlas.begin() + static_cast<std::ptrdiff_t>((rects[i].y + y) * atlasWidth + rects[i].x));
      // The spare pixel is left out: a glyph 30 wide packed at x = 100 spans u from 100/1024 to
      // 130/1024.
      g.uvMin = glm::vec2(rects[i].x, rects[i].y) * texel;
      g.uvMax = glm::vec2(rects[i].x + b.width, rects[i].y + b.height) * texel;
      // stb's offsets already include the padding, so the quad reaches beyond the outline by the
      // field's six pixels.
      g.offsetMin = glm::vec2(b.xoff, b.yoff);
      g.offsetMax = glm::vec2(b.xoff + b.width, b.yoff + b.height);
      stbtt_FreeSDF(b.pixels, nullptr);
      b.pixels = nullptr;
    }
    // A glyph without pixels is stored with equal uvMin and uvMax, which LayoutText takes as
    // nothing to draw.
    faces[b.face].glyphs[b.code] = g;
  }
  return true;
}

namespace {

// The baked file: a tag, then the atlas size, each face's metrics and
// glyphs, then the atlas pixels; numbers in this machine's byte order, as
// the same build that wrote it reads it.
constexpr char kAtlasTag[8] = {'H', 'W', 'F', 'O', 'N', 'T', '0', '1'};

// Copies raw bytes, so it suits only plain values that hold no pointers.
struct Writer {
  std::string bytes;
  template <class T>
  void Put(const T& v) {
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
};

struct Reader {
  const std::string& bytes;
  size_t at = 0;
  template <class T>
  bool Get(T& v) {
    // `at` must not be past the end, or this unsigned subtraction wraps; Read checks the tag's
    // length before its first Get.
    if (bytes.size() - at < sizeof v) return false;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return true;
  }
};

}  // namespace

// Builds the whole file in memory and writes it at once. The order and types here must match
// Read's; each glyph takes 40 bytes, a code of 4 and nine floats.
bool Font::Save(const std::string& path) const {
  Writer w;
  w.bytes.append(kAtlasTag, sizeof kAtlasTag);
  w.Put(static_cast<int32_t>(atlasWidth));
  w.Put(static_cast<int32_t>(atlasHeight));
  for (const Face& face : faces) {
    w.Put(face.ascent);
    w.Put(face.descent);
    w.Put(face.lineGap);
    w.Put(static_cast<uint32_t>(face.glyphs.size()));
    // Sorted, so the same fonts always give the same file.
    for (const auto& [code, g] : std::map<char32_t, Glyph>(face.glyphs.begin(), face.glyphs.end())) {
      w.Put(static_cast<uint32_t>(code));
      for (float v : {g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y, g.offsetMin.x, g.offsetMin.y, g.offsetMax.x,
                      g.offsetMax.y, g.advance})
        w.Put(v);
    }
  }
  w.bytes.append(reinterpret_cast<const char*>(atlas.data()), atlas.size());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(w.bytes.data(), static_cast<std::streamsize>(w.bytes.size()));
  // One check covers opening, writing and flushing, because a failed stream stays failed.
  if (!out.flush()) {
    engine::LogError("font", path, "cannot be written");
    return false;
  }
  return true;
}

// Fills a separate Font and moves it over this one only when everything checks out, so a bad file
// changes nothing here. Once `ok` is false, the later reads are skipped.
bool Font::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Opened at its end, the stream's position is the file's size.
  std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Reader r{bytes};
  Font read;
  int32_t width = 0, height = 0;
  bool ok = bytes.size() >= sizeof kAtlasTag && std::memcmp(bytes.data(), kAtlasTag, sizeof kAtlasTag) == 0;
  r.at = sizeof kAtlasTag;
  ok = ok && r.Get(width) && r.Get(height) && width > 0 && height > 0 && width <= 8192 && height <= 8192;
  for (Face& face : read.faces) {
    uint32_t count = 0;
    ok = ok && r.Get(face.ascent) && r.Get(face.descent) && r.Get(face.lineGap) && r.Get(count);
    // A count larger than the file can hold ends at the first Get that runs out of bytes.
    for (uint32_t i = 0; ok && i < count; ++i) {
      uint32_t code = 0;
      Glyph g;
      ok = r.Get(code);
      for (float* v : {&g.uvMin.x, &g.uvMin.y, &g.uvMax.x, &g.uvMax.y, &g.offsetMin.x, &g.offsetMin.y, &g.offsetMax.x,
                       &g.offsetMax.y, &g.advance})
        ok = ok && r.Get(*v);
      if (ok) face.glyphs[static_cast<char32_t>(code)] = g;
    }
  }
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Exactly the atlas must remain: extra bytes are refused as well as missing ones.
  ok = ok && bytes.size() - r.at == pixels;
  if (!ok) {
    engine::LogError("font", path, in ? "is not a baked font atlas of this build" : "cannot be read");
    return false;
  }
  read.atlasWidth = width;
  read.atlasHeight = height;
  read.atlas.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at), bytes.end());
  *this = std::move(read);
  return true;
}

const Font::Glyph& Font::Find(const Face& face, char32_t code) const {
  for (char32_t c : {code, char32_t{0xFFFD}, char32_t{'?'}}) {
    auto it = face.glyphs.find(c);
    if (it != face.glyphs.end()) return it->second;
  }
  // With no advance and no area, the character takes no room and draws nothing.
  return none;
}

// Settles the size from the widest word, splits the text into lines kept as index ranges, then
// places the quads line by line.
std::vector<GlyphQuad> LayoutText(const Font& font, const std::vector<StyledChar>& text, float pixelSize, bool bold,
                                  const engine::ScreenRect& rect, TextAlign align) {
  std::vector<GlyphQuad> quads;
  if (text.empty() || pixelSize <= 0.0f) return quads;
  const Font::Face& face = font.FaceFor(bold);
  const float maxWidth = std::max(rect.Size().x, 1.0f);
  // A word wider than the rectangle makes the whole text smaller (down to half
  // size) rather than being split; lines still wrap between words.
  float widestWord = 0.0f, word = 0.0f;
  for (const StyledChar& c : text) {
    word = (c.code == ' ' || c.code == '\n') ? 0.0f : word + font.Find(face, c.code).advance;
    widestWord = std::max(widestWord, word);
  }
  // Advances are stored at 48 pixels to the em: a word of 400 at pixelSize 24 is 200 wide. In a
  // rectangle 150 wide the factor is 0.75, giving size 18; in one 60 wide, 0.3 is raised to 0.5.
  widestWord *= pixelSize / Font::kBakeSize;
  if (widestWord > maxWidth) pixelSize *= std::max(maxWidth / widestWord, 0.5f);
  const float s = pixelSize / Font::kBakeSize;
  const auto advanceOf = [&](size_t i) { return font.Find(face, text[i].code).advance * s; };

  struct Line {
    size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  size_t lineBegin = 0;
  float x = 0.0f;
  // SIZE_MAX means the current line has no space to break at, so a word alone on its line
  // overflows instead of being split.
  size_t lastSpace = SIZE_MAX;
  float widthAtSpace = 0.0f;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i].code;
    if (c == '\n') {
      // The newline belongs to neither line; one at the end of the text adds an empty last line,
      // which counts in the height.
      lines.push_back({lineBegin, i, x});
      lineBegin = i + 1;
      x = 0.0f;
      lastSpace = SIZE_MAX;
      continue;
    }
    const float advance = advanceOf(i);
    if (c == ' ') {
      // A space never causes a wrap itself. The width before it is kept, so a line broken here is
      // aligned without it.
      lastSpace = i;
      widthAtSpace = x;
    } else if (x + advance > maxWidth && lastSpace != SIZE_MAX) {
      // With characters 10 wide and maxWidth 50, "aaa bbb" breaks at the second b: the line is
      // "aaa", 30 wide, and x restarts at 10 for the first b.
      lines.push_back({lineBegin, lastSpace, widthAtSpace});
      lineBegin = lastSpace + 1;
      x = 0.0f;
      for (size_t j = lineBegin; j < i; ++j) x += advanceOf(j);
      // Without this, a word still too wide would break again at the old space, now before
      // lineBegin.
      lastSpace = SIZE_MAX;
    }
    x += advance;
  }
  lines.push_back({lineBegin, text.size(), x});

  const float lineHeight = (face.ascent - face.descent + face.lineGap) * s;
  const float blockHeight = static_cast<float>(lines.size() - 1) * lineHeight + (face.ascent - face.descent) * s;
  float baseline = rect.Center().y - blockHeight * 0.5f + face.ascent * s;
  for (const Line& line : lines) {
    float pen = rect.min.x;
    if (align == TextAlign::Center) pen = rect.Center().x - line.width * 0.5f;
    if (align == TextAlign::Right) pen = rect.max.x - line.width;
    for (size_t i = line.begin; i < line.end; ++i) {
      const Font::Glyph& g = font.Find(face, text[i].code);
      // Spaces add no quad but still move the pen.
      if (g.uvMax.x > g.uvMin.x) {
        const glm::vec2 origin{pen, baseline};
        quads.push_back({origin + g.offsetMin * s, origin + g.offsetMax * s, g.uvMin, g.uvMax, text[i].color});
      }
      pen += g.advance * s;
    }
    baseline += lineHeight;
  }
  return quads;
}

}  // namespace runtime
