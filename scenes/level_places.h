// Places along a level's road, and the shapes its pieces are drawn with:
// shared by the landscape and the level's gameplay placement.
#pragma once

#include <cmath>
#include <glm/glm.hpp>

#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "scenes/level_file.h"

namespace scenes {

// The turn that faces `direction` on the ground plane, and the left of a direction.
inline glm::quat Heading(glm::vec2 direction) { return engine::Euler(0.0f, glm::degrees(std::atan2(direction.x, direction.y)), 0.0f); }
inline glm::vec2 LeftOf(glm::vec2 d) { return {d.y, -d.x}; }

// A level place beside the road: `along` metres down it, `across` to its left, at road height.
inline glm::vec3 Beside(const LevelFile& file, float along, float across) {
  const glm::vec3 c = file.road->At(along);
  const glm::vec2 p = glm::vec2(c.x, c.z) + LeftOf(file.road->Direction(along)) * across;
  return {p.x, c.y, p.y};
}

// Where the yard of the checkpoint `along` metres down the road stands: across
// the road from the fuel stations and animals (which keep to the left).
inline glm::vec3 DepotAt(const LevelFile& file, float along) { return Beside(file, along + 4.0f, -15.0f); }

// One drawn shape on `o`.
inline void Shape(engine::GameObject& o, engine::MeshRenderer::Shape shape, glm::vec3 size, glm::vec3 center, glm::vec4 color, bool glow = false) {
  auto& mesh = o.AddComponent<engine::MeshRenderer>();
  mesh.shape = shape;
  mesh.size = size;
  mesh.center = center;
  mesh.color = color;
  mesh.glow = glow;
}

}  // namespace scenes
