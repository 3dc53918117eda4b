// Rich text colour tags and the text layout of the UI.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "runtime/render/font.h"
#include "runtime/render/rich_text.h"

namespace {

using runtime::ParseRichText;

// Drops the colours, so a case can compare the shown text with a plain U"" literal; the colours
// are then checked by index.
std::u32string Codes(const std::vector<runtime::StyledChar>& chars) {
  std::u32string out;
  for (const auto& c : chars) out.push_back(c.code);
  return out;
}

TEST(RichText, ColourTagsColourTheirTextAndLeaveTheRestAlone) {
  const glm::vec4 white{1.0f}, half{1.0f, 1.0f, 1.0f, 0.5f};
  const glm::vec4 gold{1.0f, 0.8f, 0.0f, 1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f};
  // Shown text is counted in code points, not bytes: the 9 bytes of the "caf" case decode to 6
  // characters and so need 6 colours. Each byte that is not valid UTF-8 becomes one U+FFFD, which
  // makes 5 characters of "bad" and its two stray bytes. Hex pairs map to value / 255, so cc (204)
  // is 0.8.
  struct Case {
    std::string text;
    glm::vec4 base;
    std::u32string shown;
    std::vector<glm::vec4> colors;  // one per shown character
  } cases[] = {
      {"a<color=#ffcc00>b</color>c", white, U"abc", {white, gold, white}},
      {"<color=red>x<color=#ffcc00>y</color>z</color>", white, U"xyz", {red, gold, red}},
      {"<color=#f00>r</color>", white, U"r", {red}},
      {"<color=#ff000080>r</color>", white, U"r", {{1, 0, 0, 128.0f / 255.0f}}},
      {"<color=\"#ffcc00\">q</color>", half, U"q", {{1.0f, 0.8f, 0.0f, 0.5f}}},  // the base alpha fades tagged text too
      {"<b>bold</b>", white, U"bold", {white, white, white, white}},
      {"1 < 2 <color=nope>", white, U"1 < 2 <color=nope>", std::vector<glm::vec4>(18, white)},
      {"</color>", white, U"", {}},  // a stray close tag does nothing
      {"caf\xc3\xa9 \xe2\x82\xac", white, U"caf\u00e9 \u20ac", std::vector<glm::vec4>(6, white)},
      {"bad\xff\xc3", white, U"bad\ufffd\ufffd", std::vector<glm::vec4>(5, white)},
  };
  for (const Case& c : cases) {
    const auto chars = ParseRichText(c.text, c.base);
    EXPECT_EQ(Codes(chars), c.shown) << c.text;
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(chars.size(), c.colors.size()) << c.text;
    for (size_t i = 0; i < chars.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(chars[i].color[k], c.colors[i][k], 1e-3f) << c.text << " char " << i;
  }
}

// Holds one font for the whole suite, so the two faces are loaded once and not for each test.
class Layout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    font = new runtime::Font;
    ASSERT_TRUE(font->Load(HAULWAY_FONT_DIR "/DejaVuSans.ttf", HAULWAY_FONT_DIR "/DejaVuSans-Bold.ttf"));
  }
  static void TearDownTestSuite() { delete font; }
  static runtime::Font* font;
};
runtime::Font* Layout::font = nullptr;

TEST_F(Layout, WrapsAtSpacesAlignsAndCentresVertically) {
  const engine::ScreenRect rect{{100.0f, 100.0f}, {300.0f, 300.0f}};
  const auto text = ParseRichText("Load the wood onto the truck", glm::vec4(1.0f));
  const auto left = runtime::LayoutText(*font, text, 24.0f, false, rect, runtime::TextAlign::Left);
  ASSERT_FALSE(left.empty());
  // The bounds start inside out, so the first quad replaces all four; the check above makes sure
  // there is one.
  float top = 1e9f, bottom = -1e9f, minX = 1e9f, maxX = -1e9f;
  std::set<int> rows;
  for (const auto& q : left) {
    top = std::min(top, q.min.y);
    bottom = std::max(bottom, q.max.y);
    minX = std::min(minX, q.min.x);
    maxX = std::max(maxX, q.max.x);
    // Groups glyphs into lines by their bottom edge in steps of ten pixels: 196 and 203 both round
    // to 20. The sentence has no descenders, so bottoms within a line stay close together.
    rows.insert(static_cast<int>(std::lround(q.max.y / 10.0f)));
  }
  EXPECT_GE(rows.size(), 2u) << "too wide for one line";
  EXPECT_LT(maxX, rect.max.x + 8.0f) << "wrapped lines stay inside the rectangle";
  // Quads follow the glyph shapes and not the pen position, hence the few pixels of tolerance here
  // and below.
  EXPECT_NEAR(minX, rect.min.x, 8.0f);
  EXPECT_NEAR((top + bottom) * 0.5f, rect.Center().y, 8.0f);

  const auto right = runtime::LayoutText(*font, ParseRichText("OK", glm::vec4(1.0f)), 24.0f, true, rect,
                                         runtime::TextAlign::Right);
  const auto centred = runtime::LayoutText(*font, ParseRichText("OK", glm::vec4(1.0f)), 24.0f, true, rect,
                                           runtime::TextAlign::Center);
  // One quad per letter, in text order: front() is the O and back() the K. The sizes are asserted
  // first because both calls need a non-empty list.
  ASSERT_EQ(right.size(), 2u);
  ASSERT_EQ(centred.size(), 2u);
  EXPECT_NEAR(right.back().max.x, rect.max.x, 8.0f);
  EXPECT_NEAR((centred.front().min.x + centred.back().max.x) * 0.5f, rect.Center().x, 6.0f);
}

// The word has no space to wrap at, so it must fit the 100 pixel width by getting smaller. Eight
// quads show that no letter was dropped, and a total height under 41.6 pixels (26 * 1.6) that it
// stayed on one line.
TEST_F(Layout, AWordWiderThanItsButtonShrinksInsteadOfBreaking) {
  const engine::ScreenRect button{{0.0f, 0.0f}, {100.0f, 60.0f}};
  const auto quads = runtime::LayoutText(*font, ParseRichText("Steering", glm::vec4(1.0f)), 26.0f, true, button,
                                         runtime::TextAlign::Center);
  ASSERT_EQ(quads.size(), 8u);
  float top = 1e9f, bottom = -1e9f;
  for (const auto& q : quads) {
    top = std::min(top, q.min.y);
    bottom = std::max(bottom, q.max.y);
    EXPECT_GE(q.min.x, button.min.x - 3.0f);
    EXPECT_LE(q.max.x, button.max.x + 3.0f);
  }
  EXPECT_LT(bottom - top, 26.0f * 1.6f) << "one line";
}

// The atlas the build baked is the one the game would bake itself; a file
// cut short or of another kind is refused and leaves the font as it was.
TEST_F(Layout, TheBakedAtlasMatchesAFreshBakeAndABadFileIsRefused) {
  runtime::Font baked;
  ASSERT_TRUE(baked.Read(HAULWAY_FONT_ATLAS));
  EXPECT_EQ(baked.atlasWidth, font->atlasWidth);
  EXPECT_EQ(baked.atlasHeight, font->atlasHeight);
  EXPECT_TRUE(baked.atlas == font->atlas);
  for (bool bold : {false, true}) {
    EXPECT_EQ(baked.FaceFor(bold).glyphs.size(), font->FaceFor(bold).glyphs.size());
    // Glyph figures are compared exactly, without a tolerance: the file has to give back the very
    // values a fresh bake computes.
    EXPECT_EQ(baked.FaceFor(bold).ascent, font->FaceFor(bold).ascent);
    for (char32_t code : {U'A', U'g', U'\u20AC', U'\u2605'}) {
      const auto& a = baked.Find(baked.FaceFor(bold), code);
      const auto& b = font->Find(font->FaceFor(bold), code);
      EXPECT_EQ(a.uvMin, b.uvMin);
      EXPECT_EQ(a.offsetMax, b.offsetMax);
      EXPECT_EQ(a.advance, b.advance);
    }
  }

  const auto dir = std::filesystem::path(::testing::TempDir()) / "font_atlas_test";
  std::filesystem::create_directories(dir);
  // A valid file made from the loaded font, the base for the two damaged copies that are wrong by
  // a single byte at the end.
  const std::string whole = (dir / "whole.atlas").string();
  ASSERT_TRUE(font->Save(whole));
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"foreign", "GIF89a not a font atlas at all"},
      {"cut short", bytes.substr(0, bytes.size() - 1)},
      {"one byte over", bytes + "x"},
  };
  for (const auto& b : bad) {
    const std::string path = (dir / "bad.atlas").string();
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // Read opens it. Truncating keeps nothing of the previous case's longer content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << b.bytes;
    // Each case starts from a fresh copy of a loaded font, so a refused read that had already
    // cleared or resized the atlas would show in the size check.
    runtime::Font kept = baked;
    EXPECT_FALSE(kept.Read(path)) << b.name;
    EXPECT_EQ(kept.atlas.size(), baked.atlas.size()) << b.name;
  }
  runtime::Font missing;
  EXPECT_FALSE(missing.Read((dir / "none.atlas").string()));
}

}  // namespace
