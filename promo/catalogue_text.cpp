// The promotion server's text formats.
#include "promo/catalogue_text.h"

#include <charconv>

namespace promo::text {
namespace {
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Every piece between separators, empty ones included: one more than there are separators.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}
}  // namespace

std::vector<std::string> SplitLines(std::string_view body) {
  const std::vector<std::string_view> lines = SplitAt(body, '\n');
  return {lines.begin(), lines.end()};
}

std::string WithoutLongLines(std::string_view body, size_t maxBytes, std::vector<size_t>& leftOut) {
  leftOut.clear();
  std::string kept;
  kept.reserve(body.size());
  bool first = true;
  size_t number = 0;
  for (const std::string_view line : SplitAt(body, '\n')) {
    ++number;
    if (line.size() > maxBytes) {
      leftOut.push_back(number);
      continue;
    }
    if (!first) kept += '\n';
    kept += line;
    first = false;
  }
  return kept;
}

std::vector<std::string_view> Fields(std::string_view line) { return SplitAt(line, '_'); }

std::optional<int32_t> ParseWholeInt(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // Parsed as a 64-bit magnitude so "-2147483648" fits; anything past int32 is refused.
  int64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace promo::text
