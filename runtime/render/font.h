// Font: DejaVu Sans (regular and bold) baked into one atlas of signed
// distance fields, so text stays sharp at every size with a single texture.
// The build bakes it once (tools/fontbake) into a file the game reads at
// start-up; baking from the TrueType files is the fallback. And the layout of a UI text into glyph quads (word
// wrap, shrinking to fit, alignment, vertical centring). The atlas is plain pixels here; the
// UI renderer uploads it. Depends on stb_truetype and stb_rect_pack.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui_layout.h"
#include "runtime/render/rich_text.h"

namespace runtime {

class Font {
 public:
  static constexpr float kBakeSize = 48.0f;  // em size of the baked glyphs, pixels
  static constexpr int kPadding = 6;         // distance field reach beyond the outline, pixels

  struct Glyph {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    glm::vec2 offsetMin{0.0f}, offsetMax{0.0f};  // from the pen at the baseline, y down, at kBakeSize
    float advance = 0.0f;
  };
  struct Face {
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f;  // at kBakeSize
    std::unordered_map<char32_t, Glyph> glyphs;
  };

  // Reads both faces and bakes the atlas; false (with a log line) when a file is missing or bad.
  bool Load(const std::string& regularPath, const std::string& boldPath);
  // The baked atlas and glyph tables as one file, and back; Read is false
  // (with a log line, the font left empty) for a missing, short or foreign file.
  bool Save(const std::string& path) const;
  bool Read(const std::string& path);

  const Face& FaceFor(bool bold) const { return bold ? faces[1] : faces[0]; }
  // The glyph for `code`, or the replacement glyph, or '?'; never null once loaded.
  const Glyph& Find(const Face& face, char32_t code) const;

  int atlasWidth = 0, atlasHeight = 0;
  std::vector<uint8_t> atlas;  // one channel: 128 on the outline, more inside

 private:
  Face faces[2];
  Glyph none;
};

struct GlyphQuad {
  glm::vec2 min{0.0f}, max{0.0f};
  glm::vec2 uvMin{0.0f}, uvMax{0.0f};
  glm::vec4 color{1.0f};
};

enum class TextAlign { Left, Center, Right };

// Lays `text` out inside `rect` at `pixelSize`, wrapping at spaces and
// centred vertically; a word wider than the rectangle shrinks the text
// until it fits (to half size at most, then it overflows).
std::vector<GlyphQuad> LayoutText(const Font& font, const std::vector<StyledChar>& text, float pixelSize, bool bold,
                                  const engine::ScreenRect& rect, TextAlign align);

}  // namespace runtime
