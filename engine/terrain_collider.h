// TerrainCollider: makes the Terrain height field on the same object
// solid, as a static Bullet height field. The heights are copied when the
// collider goes live, so later edits to the Terrain need the collider
// switched off and on again. Depends on engine/collider and engine/terrain.
#pragma once

#include "engine/collider.h"

namespace engine {

// The samples of a height field a TerrainCollider made, as Bullet places
// them (column x, row z, centred on the shape's origin, heights as they
// are), for ray tests that want to rule the surface out cheaply. The
// shape's user pointer points at it.
struct HeightGrid {
  int width = 0, length = 0;       // samples along x and along z
  const float* heights = nullptr;  // row by row along z
  // The highest sample in columns x0..x1 and rows z0..z1, clamped to the grid.
  float HighestIn(int x0, int z0, int x1, int z1) const;
};

class TerrainCollider : public ComponentOf<TerrainCollider, Collider> {
 public:
  btCollisionShape* CreateShape() const override;
};

}  // namespace engine
