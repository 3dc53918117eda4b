// PlayerManager: the five ready-made cargo loads on a truck template,
// hidden until a pickup shows one and a drop hides it again.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace gameplay {

class PlayerManager : public engine::ComponentOf<PlayerManager> {
 public:
  engine::GameObject* wood = nullptr;
  engine::GameObject* rocks = nullptr;
  engine::GameObject* barrels = nullptr;
  engine::GameObject* haystacks = nullptr;
  engine::GameObject* pipes = nullptr;

  void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace gameplay
