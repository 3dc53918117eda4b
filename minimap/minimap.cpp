// Minimap: what the corner map draws.
#include "minimap/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/terrain.h"
#include "minimap/map_marker.h"

namespace minimap {

namespace {
// Multiplies the colour's own alpha instead of replacing it: the rim's 0.9 at opacity 0.5 becomes
// 0.45.
glm::vec4 WithAlpha(glm::vec4 c, float alpha) {
  c.a *= alpha;
  return c;
}
}  // namespace

// Items are added from back to front: shadow, rim, ground, markers, arrow. A corner radius of half
// the side turns each square into a disc.
void Minimap::Describe(const engine::UIDrawContext& context, engine::UIDrawList& out) const {
  const float opacity = context.opacity;
  const glm::vec2 center = screenCenter;
  const float radius = screenSize * 0.5f;
  const glm::vec2 extent{radius, radius};
  out.AddRect(center - extent + glm::vec2(0.0f, 5.0f), center + extent + glm::vec2(0.0f, 5.0f), {0, 0, 0, 0.3f * opacity},
              radius, 8.0f);
  // The rim is a full disc 4 pixels wider than the map; the ground drawn over it leaves just a
  // ring.
  const glm::vec2 rim{radius + 4.0f};
  out.AddRect(center - rim, center + rim, WithAlpha(rimColor, opacity), rim.x);

  // Map axes on the ground: up is the target's heading (or +Z), right is its right hand.
  glm::vec3 origin{0.0f};
  glm::vec2 forward{0.0f, 1.0f};
  if (target && !target->IsDestroyed()) {
    const engine::Pose pose = target->WorldPose();
    origin = pose.position;
    if (rotateWithTarget) {
      const glm::vec3 f = pose.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
      // A target pointing almost straight up or down has no usable heading on the ground, and
      // normalizing a near-zero vector would spoil every position, so +Z stays up.
      if (glm::length(glm::vec2(f.x, f.z)) > 1e-3f) forward = glm::normalize(glm::vec2(f.x, f.z));
    }
  }
  // With +Z forward this gives -X, the right hand in a right-handed world with Y up.
  const glm::vec2 right{-forward.y, forward.x};
  // The defaults give 120 / 200 = 0.6 metres a pixel. The floor of 1 keeps the marker divisions
  // below away from zero.
  const float metresPerPixel = std::max(range, 1.0f) / (2.0f * radius);
  const auto toGround = [&](const glm::vec2& offset) {
    // Screen y grows downwards, hence the minus: an offset of -50 pixels lies 30 metres ahead at
    // the default scale.
    return glm::vec2(origin.x, origin.z) + (right * offset.x - forward * offset.y) * metresPerPixel;
  };

  if (const engine::Terrain* terrain = context.ground) {
    engine::UIDrawList::Ground ground;
    ground.terrain = terrain;
    ground.min = center - extent;
    ground.max = center + extent;
    ground.tint = {1.0f, 1.0f, 1.0f, opacity};
    ground.radius = radius;
    const glm::vec3 terrainOrigin = terrain->gameObject().Position();
    // Corners run from top left through top right and bottom right to bottom left. The + 0.5f puts
    // the terrain object's position at the middle of its texture.
    const glm::vec2 offsets[4] = {{-radius, -radius}, {radius, -radius}, {radius, radius}, {-radius, radius}};
    for (int i = 0; i < 4; ++i)
      ground.uv[i] = (toGround(offsets[i]) - glm::vec2(terrainOrigin.x, terrainOrigin.z)) / terrain->size + 0.5f;
    out.items.push_back(ground);
  } else {
    out.AddRect(center - extent, center + extent, {0.3f, 0.45f, 0.25f, opacity}, radius);  // no ground to show
  }

  // Markers; those out of range sit on the rim in their direction.
  for (const MapMarker* marker : engine().Enlisted<MapMarker>()) {
    const glm::vec3 p = marker->gameObject().Position() - origin;
    const glm::vec2 ground{p.x, p.z};
    // The inverse of toGround; height is dropped, so a marker on a hill sits where its ground
    // point is.
    glm::vec2 offset{glm::dot(ground, right) / metresPerPixel, -glm::dot(ground, forward) / metresPerPixel};
    const float dot = marker->size * 0.5f;
    // A 14 pixel dot on the default map may go 100 - 7 - 3 = 90 pixels out, which leaves room for
    // its 2 pixel white edge.
    const float reach = radius - dot - 3.0f;
    if (glm::length(offset) > reach) offset = glm::normalize(offset) * reach;
    const glm::vec2 at = center + offset;
    out.AddRect(at - glm::vec2(dot + 2.0f), at + glm::vec2(dot + 2.0f), {1, 1, 1, opacity}, dot + 2.0f);
    out.AddRect(at - glm::vec2(dot), at + glm::vec2(dot), WithAlpha(marker->color, opacity), dot);
  }

  // The target: an arrow along its heading.
  if (target) {
    glm::vec2 up{0.0f, -1.0f};
    if (!rotateWithTarget) {
      const glm::vec3 f = target->WorldPose().rotation * glm::vec3(0.0f, 0.0f, 1.0f);
      glm::vec2 g{f.x, f.z};
      if (glm::length(g) > 1e-3f) {
        g = glm::normalize(g);
        // On a map that doesn't turn, the heading is projected onto the map axes: facing +X gives
        // (-1, 0), an arrow to the left.
        up = {glm::dot(g, right), -glm::dot(g, forward)};
      }
    }
    const glm::vec2 side{-up.y, up.x};
    const float a = 11.0f;
    // A dark arrow with its tip 3 pixels further out goes first and outlines the coloured one.
    out.AddTriangle(center + up * (a + 3.0f), center - up * a * 0.7f + side * (a * 0.85f + 3.0f),
                    center - up * a * 0.7f - side * (a * 0.85f + 3.0f), {0.05f, 0.05f, 0.05f, 0.8f * opacity});
    out.AddTriangle(center + up * a, center - up * a * 0.55f + side * a * 0.75f, center - up * a * 0.55f - side * a * 0.75f,
                    WithAlpha(targetColor, opacity));
  }
}

}  // namespace minimap
