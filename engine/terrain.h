// Terrain: a square height field centred on its object, with its level's
// road painted on it. The runtime draws it; a TerrainCollider makes it
// solid. Heights are metres, sampled on a (resolution x resolution) grid
// spanning `size` metres each way.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/road.h"

namespace engine {

class Terrain : public ComponentOf<Terrain> {
 public:
  int resolution = 129;
  float size = 1024.0f;
  std::vector<float> heights;             // resolution * resolution, row by row along +Z
  // The road drawn on it (with its heights, above the ground on bridges, and
  // widths), in its level's X, Z; none: no road. `roadOrigin` is where the
  // road's X, Z origin lies in this terrain's own X, Z.
  std::shared_ptr<const Road> road;
  glm::vec2 roadOrigin{0.0f};
  glm::vec4 grassColor{0.32f, 0.5f, 0.22f, 1.0f};
  glm::vec4 rockColor{0.46f, 0.43f, 0.39f, 1.0f};  // steep slopes
  glm::vec4 roadColor{0.28f, 0.27f, 0.26f, 1.0f};

  // Live terrains are enlisted with the engine, so whoever needs the running
  // level's ground each frame finds it without searching the scene.
  void Enabled() override;
  void Disabled() override;
  unsigned DrawKinds() const override { return kWorldPart; }

  // A road sample's point in this terrain's own X, Z.
  glm::vec2 RoadPoint(const Road::Sample& q) const { return q.at + roadOrigin; }

  float Spacing() const { return size / static_cast<float>(resolution - 1); }
  float At(int ix, int iz) const {
    ix = std::clamp(ix, 0, resolution - 1);
    iz = std::clamp(iz, 0, resolution - 1);
    return heights.empty() ? 0.0f : heights[static_cast<size_t>(iz) * resolution + ix];
  }
  // Height at a local (x, z), bilinear between grid points.
  float HeightAt(float x, float z) const {
    const float fx = (x + size * 0.5f) / Spacing(), fz = (z + size * 0.5f) / Spacing();
    const int ix = static_cast<int>(std::floor(fx)), iz = static_cast<int>(std::floor(fz));
    const float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
    const float a = At(ix, iz) + (At(ix + 1, iz) - At(ix, iz)) * tx;
    const float b = At(ix, iz + 1) + (At(ix + 1, iz + 1) - At(ix, iz + 1)) * tx;
    return a + (b - a) * tz;
  }
  // Height of the ground under the world point (x, z), in world metres.
  float WorldHeightAt(float x, float z) const {
    const Pose pose = gameObject().WorldPose();
    // A level's terrain lies unturned: then the sums below come to a shift,
    // the same to the bit, without the turns there and back.
    if (pose.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
      return pose.position.y + HeightAt(x - pose.position.x, z - pose.position.z);
    const glm::vec3 local = pose.Inverse().Apply({x, 0.0f, z});
    return pose.Apply({local.x, HeightAt(local.x, local.z), local.z}).y;
  }
};

}  // namespace engine
