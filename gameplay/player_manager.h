// PlayerManager: the truck's five cargo objects, switched on by pickups
// and off by drops. Loads carried together are stacked, each on top of the
// ones loaded before it, so they never sit inside each other.
// Depends on engine/.
#pragma once

#include <vector>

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

  // `load` (one of the five, just switched on) goes on top of the loads
  // still on the deck; loads switched off since leave the stack.
  void StackLoad(engine::GameObject& load);
  // How high a load's pile stands above its own origin, from its shapes.
  static float LoadHeight(const engine::GameObject& load);

  void RemapReferences(const engine::CloneMap& map) override;

 private:
  struct Stacked {
    engine::GameObject* load;
    float deckY;  // where it stands when alone on the deck
  };
  engine::Fresh<std::vector<Stacked>> stack;
};

}  // namespace gameplay
