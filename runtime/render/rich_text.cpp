// Rich text parsing.
#include "runtime/render/rich_text.h"

#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "engine/utf8.h"

namespace runtime {
namespace {

// Takes the digits without their '#', in either case: three (rgb), six (rrggbb) or eight
// (rrggbbaa). Another length or a non-hex character gives nullopt.
std::optional<glm::vec4> ParseHexColor(std::string_view hex) {
  if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
  std::array<int, 8> digits{};
  for (size_t i = 0; i < hex.size(); ++i) {
    const int c = std::tolower(static_cast<unsigned char>(hex[i]));
    if (c >= '0' && c <= '9')
      digits[i] = c - '0';
    else if (c >= 'a' && c <= 'f')
      digits[i] = c - 'a' + 10;
    else
      return std::nullopt;
  }
  glm::vec4 out{1.0f};
  if (hex.size() == 3) {
    // A single digit stands for itself doubled, so 8 means 88: 8 * 17 = 136 = 8 * 16 + 8, and f
    // reaches exactly 255.
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(digits[static_cast<size_t>(i)] * 17) / 255.0f;
    return out;
  }
  // Six digits fill three channels and leave alpha at the 1 set above; only eight reach the
  // fourth. "ffcc00" gives 255, 204 and 0 over 255.
  for (size_t i = 0; i < hex.size() / 2; ++i)
    out[static_cast<int>(i)] = static_cast<float>(digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
  return out;
}

std::optional<glm::vec4> ParseColorValue(std::string_view value) {
  // Quotes come off only as a matching pair; the size test keeps a lone quote from pairing with
  // itself.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (!value.empty() && value.front() == '#') return ParseHexColor(value.substr(1));
  struct Named {
    std::string_view name;
    glm::vec4 color;
  };
  static const Named kNames[] = {
      {"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},          {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},    {"lime", {0, 1, 0, 1}},           {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 0.92f, 0.016f, 1}}, {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},
  };
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& n : kNames)
    if (lower == n.name) return n.color;
  return std::nullopt;
}

// Matched exactly, so <B> stays visible, while whatever follows "size=" is dropped unread.
bool IsDroppedTag(std::string_view tag) {
  return tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size" || tag.rfind("size=", 0) == 0;
}

}  // namespace

std::vector<StyledChar> ParseRichText(std::string_view utf8, const glm::vec4& base) {
  std::vector<StyledChar> out;
  out.reserve(utf8.size());
  // The innermost open colour is last. The base at the bottom is never popped, so back() is valid
  // even after stray closing tags.
  std::vector<glm::vec4> colors{base};
  size_t at = 0;
  while (at < utf8.size()) {
    if (utf8[at] == '<') {
      const size_t close = utf8.find('>', at + 1);
      if (close != std::string_view::npos) {
        const std::string_view tag = utf8.substr(at + 1, close - at - 1);
        if (tag.rfind("color=", 0) == 0) {
          if (auto c = ParseColorValue(tag.substr(6))) {
            // Alpha scales by the base's, not the enclosing tag's, so nested alphas don't
            // compound.
            colors.push_back({c->r, c->g, c->b, c->a * base.a});
            at = close + 1;
            continue;
          }
        } else if (tag == "/color") {
          if (colors.size() > 1) colors.pop_back();
          at = close + 1;
          continue;
        } else if (IsDroppedTag(tag)) {
          at = close + 1;
          continue;
        }
      }
    }
    // Reached for plain text and for any '<' that opens no known tag. Only that one character is
    // emitted, so "<<b>" shows '<' and then drops <b>.
    out.push_back({engine::NextCodepoint(utf8, at), colors.back()});
  }
  return out;
}

}  // namespace runtime
