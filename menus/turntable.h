// Turntable: turns its object about the vertical axis at a steady rate,
// so the truck on display in the menu shows itself from every side.
#pragma once

#include "engine/component.h"

namespace menus {

class Turntable : public engine::ComponentOf<Turntable> {
 public:
  float degreesPerSecond = 30.0f;

  void Update(float deltaTime) override;
};

}  // namespace menus
