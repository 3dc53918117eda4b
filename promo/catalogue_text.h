// The promotion server's text formats: the catalogue (lines split at line
// feeds only, fields split at underscores, nothing trimmed) and the whole-
// field integers of the settings file and of a line's category field.
// Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace promo::text {

// The longest catalogue line taken (id, category and anything after it):
// a line is a store key, a picture URL and log lines, so an over-long one
// is left out whole.
inline constexpr size_t kMaxLineBytes = 256;

// The most catalogue lines taken: past them the rest is left out with the
// over-long lines, so a hostile file of line feeds cannot make millions.
inline constexpr size_t kMaxLines = 200000;

// Takes the lines over `maxBytes` out of the body, in place (the rest stay
// joined by line feeds as they were); the 1-based numbers of the lines
// left out. Past `maxLines` lines kept, the rest goes too (`linesCut`).
void DropLongLines(std::string& body, size_t maxBytes, std::vector<size_t>& leftOut, size_t maxLines = kMaxLines,
                   bool* linesCut = nullptr);

// A catalogue read once: its text and where each line of it is, a small
// record a line rather than a string each (a long catalogue is one block
// of text plus 8 bytes a line).
struct Catalogue {
  struct Line {
    uint32_t at;
    uint32_t size;
  };
  std::string text;
  std::vector<Line> lines;
  std::string_view operator[](size_t n) const { return std::string_view(text).substr(lines[n].at, lines[n].size); }
};

// Every line is split at line feeds only, empty ones included (a final
// line feed gives an empty last line); a carriage return stays part of its
// line. Appends the lines of `catalogue.text` from byte `from` on, at most
// `most` of them; the byte to go on from, or npos when the text is done.
size_t SplitSome(Catalogue& catalogue, size_t from, size_t most);

// Some lines of one catalogue, in order, as numbers into it: the working
// list of the rotation. Copies share the catalogue and the numbers.
class LineList {
 public:
  LineList() = default;
  // Every line of the catalogue (`picked` empty) or the lines it numbers.
  LineList(std::shared_ptr<const Catalogue> catalogue, std::shared_ptr<const std::vector<uint32_t>> picked);
  size_t size() const { return picked ? picked->size() : catalogue ? catalogue->lines.size() : 0; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t k) const { return (*catalogue)[LineOf(k)]; }
  // The catalogue's line (0-based) that entry k is.
  size_t LineOf(size_t k) const { return picked ? (*picked)[k] : k; }

 private:
  std::shared_ptr<const Catalogue> catalogue;
  std::shared_ptr<const std::vector<uint32_t>> picked;
};

// The underscore-separated fields of a line (at least one, maybe empty).
std::vector<std::string_view> Fields(std::string_view line);

// The text before the first underscore: the game's id.
inline std::string_view FirstField(std::string_view line) { return line.substr(0, line.find('_')); }

// A whole-field 32-bit integer: white space around it and one leading sign
// are allowed, nothing else; none when the text is anything more.
std::optional<int32_t> ParseWholeInt(std::string_view text);

}  // namespace promo::text
