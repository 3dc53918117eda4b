// UIDrawer: a UI component that describes what it draws, as a list of
// primitives in reference pixels of the canvas (rounded rectangles,
// triangles, texts, pictures, the ground seen from above). The runtime's UI renderer draws
// the list where the component stands in the UI draw order, with the
// opacity of its fades; it knows no component of the game. A root holding
// one is a screen root of its own, as a canvas is. Depends on engine/.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/component.h"

namespace engine {

class Engine;
class Terrain;
struct Picture;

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
  // A text set in min..max (colour tags as in UIText); align 0 left, 1 centre, 2 right.
  struct Text {
    std::string text;
    float fontSize = 24.0f;
    glm::vec4 color{1.0f};
    int align = 1;
    glm::vec2 min, max;
  };
  // A picture stretched over min..max; a grey box while there is none (or it is damaged).
  struct Image {
    std::shared_ptr<const engine::Picture> picture;
    glm::vec2 min, max;
  };
  using Primitive = std::variant<Rect, Triangle, Ground, Text, Image>;
  std::vector<Primitive> items;

  void AddRect(glm::vec2 min, glm::vec2 max, const glm::vec4& color, float radius, float softness = 0.0f) {
    items.push_back(Rect{min, max, color, color, radius, softness});
  }
  void AddTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, const glm::vec4& color) {
    items.push_back(Triangle{{a, b, c}, color});
  }
  void AddText(std::string text, float fontSize, const glm::vec4& color, glm::vec2 min, glm::vec2 max, int align = 1) {
    items.push_back(Text{std::move(text), fontSize, color, align, min, max});
  }
};

// What a description may use besides its own component.
struct UIDrawContext {
  const Terrain* ground = nullptr;  // the terrain the world view shows, or null
  float opacity = 1.0f;             // of the fades above the component
  glm::vec2 canvas{1280.0f, 720.0f};  // this frame's canvas, for what covers the whole window
  glm::vec2 min{0.0f}, max{0.0f};     // where the component's object lies (its layout, as drawn)
  float realDelta = 0.0f;             // real seconds since the last frame drawn, for looks that move
};

class UIDrawer : public Component {
 public:
  // Called once for each frame drawn; a look that moves (a coin shower)
  // moves on by the context's real time.
  virtual void Describe(const UIDrawContext& context, UIDrawList& out) = 0;
  unsigned DrawKinds() const override { return kCanvasPart; }
};

}  // namespace engine
