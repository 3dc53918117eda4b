// AnimalAnimationController: an animal by the road. The first time the
// truck touches its trigger volume it plays its death clip once and stops
// reacting; hitting an animal has no other consequence.
// Depends on engine/ (Animation, BoxCollider).
#pragma once

#include <string>

#include "engine/component.h"

namespace gameplay {

class AnimalAnimationController : public engine::ComponentOf<AnimalAnimationController> {
 public:
  std::string deathAnim;  // clip name

  void TriggerEnter(engine::Collider& other) override;
};

}  // namespace gameplay
