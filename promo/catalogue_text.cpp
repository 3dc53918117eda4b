// The promotion server's text formats.
#include "promo/catalogue_text.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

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

void DropLongLines(std::string& body, size_t maxBytes, std::vector<size_t>& leftOut, size_t maxLines, bool* linesCut) {
  leftOut.clear();
  if (linesCut) *linesCut = false;
  // Kept lines move up over the ones left out; nothing is copied elsewhere.
  size_t kept = 0, number = 0, taken = 0;
  for (size_t start = 0; start != std::string::npos;) {
    const size_t end = body.find('\n', start);
    const size_t size = (end == std::string::npos ? body.size() : end) - start;
    const size_t from = start;
    start = end == std::string::npos ? end : end + 1;
    ++number;
    if (size > maxBytes) {
      // One number a line is enough to say which; a file of nothing else stops at the line cap.
      if (leftOut.size() < maxLines) leftOut.push_back(number);
      continue;
    }
    if (taken == maxLines) {
      if (linesCut) *linesCut = true;
      break;
    }
    if (taken++ > 0) body[kept++] = '\n';
    if (kept != from) std::copy(body.begin() + static_cast<std::ptrdiff_t>(from), body.begin() + static_cast<std::ptrdiff_t>(from + size), body.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += size;
  }
  body.resize(kept);
}

size_t SplitSome(Catalogue& catalogue, size_t from, size_t most) {
  const std::string_view text = catalogue.text;
  for (size_t n = 0; n < most; ++n) {
    const size_t end = text.find('\n', from);
    const size_t size = (end == std::string_view::npos ? text.size() : end) - from;
    catalogue.lines.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(size)});
    if (end == std::string_view::npos) return std::string_view::npos;
    from = end + 1;
  }
  return from;
}

LineList::LineList(std::shared_ptr<const Catalogue> catalogue, std::shared_ptr<const std::vector<uint32_t>> picked)
    : catalogue(std::move(catalogue)), picked(std::move(picked)) {}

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
