// UI layout: where each UIRect lands on the 1280x720 reference canvas
// (origin top left, y down). The runtime scales the canvas to the window;
// hit tests and drawing both use these rectangles.
#pragma once

#include <glm/glm.hpp>

namespace engine {

class GameObject;

inline constexpr glm::vec2 kCanvasSize{1280.0f, 720.0f};

struct ScreenRect {
  glm::vec2 min{0.0f};  // top left
  glm::vec2 max{0.0f};  // bottom right
  bool Contains(const glm::vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  glm::vec2 Size() const { return max - min; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
};

// The rectangle of `object` from its UIRect and its parents'; an object
// without a UIRect takes its parent's rectangle (the canvas at the top).
ScreenRect LayoutRect(const GameObject& object);

}  // namespace engine
