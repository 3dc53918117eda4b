// TerrainCollider: makes the Terrain height field on the same object
// solid, as a static Bullet height field. The heights are copied when the
// collider goes live, so later edits to the Terrain need the collider
// switched off and on again. Depends on engine/collider and engine/terrain.
#pragma once

#include "engine/collider.h"

namespace engine {

class TerrainCollider : public ComponentOf<TerrainCollider, Collider> {
 public:
  btCollisionShape* CreateShape() const override;
};

}  // namespace engine
