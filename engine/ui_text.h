// UIText: a text drawn in its object's UIRect. Colour tags such as
// <color=#ffcc00>word</color> colour parts of it.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/component.h"

namespace engine {

class UIText : public ComponentOf<UIText> {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  float fontSize = 24.0f;
  glm::vec4 color{1.0f};
  Align align = Align::Center;
};

}  // namespace engine
