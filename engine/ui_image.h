// UIImage: a picture (by content name, or a plain rectangle when empty)
// with a tint and a fill amount that cuts it from the left (gauges, bars).
// A picture made at run time (`picture`, a downloaded one) is drawn in
// place of the plain rectangle.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/sprite.h"

namespace engine {

class UIImage : public ComponentOf<UIImage> {
 public:
  std::string sprite;
  glm::vec4 color{1.0f};
  float fillAmount = 1.0f;
  std::shared_ptr<const Sprite> picture;  // null: none
};

}  // namespace engine
