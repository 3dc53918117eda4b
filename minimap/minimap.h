// Minimap: the corner map that follows its target, top-down.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace minimap {

class Minimap : public engine::ComponentOf<Minimap> {
 public:
  engine::GameObject* target = nullptr;  // the object the map centres on
  float range = 120.0f;                  // metres shown across the map

  void RemapReferences(const engine::CloneMap& map) override { map.Fix(target); }
};

}  // namespace minimap
