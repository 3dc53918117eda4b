// UI layout: where each UIRect lands on the canvas (origin top left, y
// down), in reference pixels of a 1280x720 screen. A window of another
// shape widens or heightens the canvas to its own shape, so the UI scales
// uniformly to fit and anchors keep elements at their edges instead of
// stretching them. Hit tests and drawing both use these rectangles.
#pragma once

#include <glm/glm.hpp>

namespace engine {

class GameObject;

inline constexpr glm::vec2 kCanvasSize{1280.0f, 720.0f};  // the reference screen

// The canvas for a window of `windowSize` pixels: the reference screen
// grown along one side to the window's shape (the reference itself for
// an empty size).
glm::vec2 CanvasFor(glm::vec2 windowSize);

struct ScreenRect {
  glm::vec2 min{0.0f};  // top left
  glm::vec2 max{0.0f};  // bottom right
  bool Contains(const glm::vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  glm::vec2 Size() const { return max - min; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
};

// The rectangle of `object` from its UIRect and its parents'; an object
// without a UIRect takes its parent's rectangle (at the top: the canvas
// less the engine's free strips, uiTopFree and uiBottomFree).
ScreenRect LayoutRect(const GameObject& object);

}  // namespace engine
