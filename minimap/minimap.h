// Minimap: the corner map that follows its target, top-down. It describes
// itself to the UI renderer (engine/ui_drawing.h): the terrain seen from
// above, the markers, an arrow for the target, where `screenCenter` and
// `screenSize` put it on the reference canvas; markers out of range sit on
// the rim, pointing the way.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui_drawing.h"

namespace minimap {

class Minimap : public engine::ComponentOf<Minimap, engine::UIDrawer> {
 public:
  engine::GameObject* target = nullptr;  // the object the map centres on
  float range = 120.0f;                  // metres shown across the map

  // Drawing data (scene settings with these defaults).
  glm::vec2 screenCenter{128.0f, 200.0f};  // reference pixels from the top left
  float screenSize = 200.0f;               // diameter in reference pixels
  bool rotateWithTarget = true;            // the target's heading points up
  glm::vec4 rimColor{0.08f, 0.1f, 0.13f, 0.9f};
  glm::vec4 targetColor{1.0f, 1.0f, 1.0f, 1.0f};

  void RemapReferences(const engine::CloneMap& map) override { map.Fix(target); }
  void Describe(const engine::UIDrawContext& context, engine::UIDrawList& out) const override;
};

}  // namespace minimap
