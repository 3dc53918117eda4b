// Speedometer: writes the active player vehicle's speed, in km/h, into a
// UI text once a frame (written again only when the reading or the text
// changed). Empty while no vehicle drives. Depends on engine/ and the
// vehicle package's scene manager.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {
class UIText;
}

namespace vehicle {

class Speedometer : public engine::ComponentOf<Speedometer> {
 public:
  engine::UIText* text = nullptr;  // scene setting

  void Update(float deltaTime) override;
  void RemapReferences(const engine::CloneMap& map) override { map.Fix(text); }

 private:
  struct Shown {
    int kmh = -1;
    std::string text;
  };
  engine::Fresh<Shown> shown;  // the last reading written, and how
};

}  // namespace vehicle
