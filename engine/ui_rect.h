// UIRect: where a UI element sits on screen, and an optional fill colour.
// Positions are in reference pixels of a 1280x720 screen: the element's
// pivot sits at `anchor` of its parent's rectangle (0..1 each way) plus
// `offset`. Children of a UIRect lay out inside it.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class UIRect : public ComponentOf<UIRect> {
 public:
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 offset{0.0f};
  glm::vec2 size{100.0f, 100.0f};
  bool stretch = false;               // fills the parent's rectangle
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.0f};  // alpha 0: nothing drawn
  // On a root only: roots with a higher order draw over (and take presses
  // before) lower ones, whatever their creation order; equal orders keep
  // it. A long-lived overlay that must show over later scenes uses it.
  int sortingOrder = 0;
  unsigned DrawKinds() const override { return kCanvasPart; }
};

}  // namespace engine
