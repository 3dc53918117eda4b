// UIDrawer: a UI component that describes what it draws, as a list of
// primitives in reference pixels of the canvas (rounded rectangles,
// triangles, the ground seen from above). The runtime's UI renderer draws
// the list where the component stands in the UI draw order, with the
// opacity of its fades; it knows no component of the game. A root holding
// one is a screen root of its own, as a canvas is. Depends on engine/.
#pragma once

#include <glm/glm.hpp>
#include <variant>
#include <vector>

#include "engine/component.h"

namespace engine {

class Engine;
class Terrain;

struct UIDrawList {
  struct Rect {
    glm::vec2 min, max;
    glm::vec4 top, bottom;  // colours down the rectangle
    float radius = 0.0f;
    float softness = 0.0f;  // edge blur in reference pixels; at least half a window pixel
  };
  struct Triangle {
    glm::vec2 points[3];
    glm::vec4 color;
  };
  // The ground's picture (the terrain seen from above) inside the rounded
  // rectangle min..max, each corner (top left, top right, bottom right,
  // bottom left) showing the ground at `uv` (0..1 across the terrain).
  struct Ground {
    const Terrain* terrain = nullptr;
    glm::vec2 min, max;
    glm::vec2 uv[4];
    glm::vec4 tint{1.0f};
    float radius = 0.0f;
  };
  using Primitive = std::variant<Rect, Triangle, Ground>;
  std::vector<Primitive> items;

  void AddRect(glm::vec2 min, glm::vec2 max, const glm::vec4& color, float radius, float softness = 0.0f) {
    items.push_back(Rect{min, max, color, color, radius, softness});
  }
  void AddTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, const glm::vec4& color) {
    items.push_back(Triangle{{a, b, c}, color});
  }
};

// What a description may use besides its own component.
struct UIDrawContext {
  const Terrain* ground = nullptr;  // the terrain the world view shows, or null
  float opacity = 1.0f;             // of the fades above the component
};

class UIDrawer : public Component {
 public:
  virtual void Describe(const UIDrawContext& context, UIDrawList& out) const = 0;
};

}  // namespace engine
