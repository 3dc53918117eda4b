// Rich text: turns a UI text with colour tags (<color=#ffcc00>word</color>,
// <color=#rrggbbaa>, <color=red>) into characters with their colours.
// Tags nest; <b>, <i> and <size=..> are accepted and dropped; anything
// else between angle brackets is shown as written. Invalid UTF-8 shows
// as U+FFFD. Depends on GLM.
#pragma once

#include <glm/glm.hpp>
#include <string_view>
#include <vector>

namespace runtime {

struct StyledChar {
  char32_t code;
  glm::vec4 color;
};

// `base` colours untagged text; a tag's alpha is multiplied by base's alpha.
std::vector<StyledChar> ParseRichText(std::string_view utf8, const glm::vec4& base);

}  // namespace runtime
