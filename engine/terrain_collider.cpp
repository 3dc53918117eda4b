// TerrainCollider shape: a btHeightfieldTerrainShape that owns its copy of
// the heights (Bullet only points at them).
#include "engine/terrain_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/terrain.h"

namespace engine {
namespace {

struct HeightSamples {
  std::vector<float> heights;
};

// The samples are a base listed first, so they exist before Bullet's
// constructor reads the pointer to them.
class OwnedHeightfield : private HeightSamples, public btHeightfieldTerrainShape {
 public:
  OwnedHeightfield(int resolution, std::vector<float> samples, float extent)
      : HeightSamples{std::move(samples)},
        // Bullet centres the shape on the middle of the height range; a range
        // symmetric about 0 keeps the shape's heights equal to the terrain's.
        btHeightfieldTerrainShape(resolution, resolution, heights.data(), -extent, extent, 1, false),
        grid{resolution, resolution, heights.data()} {
    setUserPointer(&grid);
  }

 private:
  HeightGrid grid;
};

}  // namespace

[[gnu::hot]] float HeightGrid::HighestIn(int x0, int z0, int x1, int z1) const {
  x0 = std::max(x0, 0);
  z0 = std::max(z0, 0);
  x1 = std::min(x1, width - 1);
  z1 = std::min(z1, length - 1);
  float highest = -std::numeric_limits<float>::infinity();
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) highest = std::max(highest, heights[static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
  return highest;
}

btCollisionShape* TerrainCollider::CreateShape() const {
  const Terrain* terrain = gameObject().GetComponent<Terrain>();
  int resolution = terrain ? terrain->resolution : 2;
  const float size = terrain && terrain->size > 0.0f ? terrain->size : 1.0f;
  std::vector<float> heights;
  if (!terrain) {
    LogError("physics", gameObject().name, "TerrainCollider without a Terrain; using flat ground");
  } else if (resolution < 2 || terrain->heights.size() != static_cast<size_t>(resolution) * resolution) {
    LogError("physics", gameObject().name, "terrain heights do not match its resolution; using flat ground");
  } else {
    heights = terrain->heights;
  }
  if (heights.empty()) {
    resolution = 2;
    heights.assign(4, 0.0f);
  }
  float extent = 1.0f;
  for (float& h : heights) {
    if (!std::isfinite(h)) h = 0.0f;
    extent = std::max(extent, std::abs(h) + 1.0f);
  }
  const float spacing = size / static_cast<float>(resolution - 1);
  auto* shape = new OwnedHeightfield(resolution, std::move(heights), extent);
  shape->setLocalScaling(btVector3(spacing, 1.0f, spacing));
  return shape;
}

}  // namespace engine
