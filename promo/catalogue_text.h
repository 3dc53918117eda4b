// The promotion server's text formats: the catalogue (lines split at line
// feeds only, fields split at underscores, nothing trimmed) and the whole-
// field integers of the settings file and of a line's category field.
// Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace promo::text {

// Every line-feed separated line, empty ones included (a final line feed
// gives an empty last line); a carriage return stays part of its line.
std::vector<std::string> SplitLines(std::string_view body);

// The longest catalogue line taken (id, category and anything after it):
// a line is a store key, a picture URL and log lines, so an over-long one
// is left out whole.
inline constexpr size_t kMaxLineBytes = 256;

// The body without its lines over `maxBytes` (the rest joined by line
// feeds as they were); the 1-based numbers of the lines left out.
std::string WithoutLongLines(std::string_view body, size_t maxBytes, std::vector<size_t>& leftOut);

// The underscore-separated fields of a line (at least one, maybe empty).
std::vector<std::string_view> Fields(std::string_view line);

// The text before the first underscore: the game's id.
inline std::string_view FirstField(std::string_view line) { return line.substr(0, line.find('_')); }

// A whole-field 32-bit integer: white space around it and one leading sign
// are allowed, nothing else; none when the text is anything more.
std::optional<int32_t> ParseWholeInt(std::string_view text);

}  // namespace promo::text
