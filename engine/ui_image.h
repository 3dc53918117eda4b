// UIImage: a picture (by content name, or a plain rectangle when empty)
// with a tint and a fill amount that cuts it from the left (gauges, bars).
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/component.h"

namespace engine {

class UIImage : public ComponentOf<UIImage> {
 public:
  std::string sprite;
  glm::vec4 color{1.0f};
  float fillAmount = 1.0f;
};

}  // namespace engine
