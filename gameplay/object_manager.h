// ObjectManager: marks an obstacle that must not touch the ground. Its
// first contact with an object tagged "Ground" fails the level with the
// ground-contact sequence; any other contact does nothing.
// Depends on engine/ and gameplay/GameManager.
#pragma once

#include "engine/component.h"

namespace gameplay {

class ObjectManager : public engine::ComponentOf<ObjectManager> {
 public:
  void CollisionEnter(const engine::Collision& collision) override;
};

}  // namespace gameplay
