// PlayerManager: cargo references and the stacking of loads.
#include "gameplay/player_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/mesh_renderer.h"

namespace gameplay {

float PlayerManager::LoadHeight(const engine::GameObject& load) {
  std::vector<engine::MeshRenderer*> shapes;
  load.GetComponentsInChildren(shapes);
  float top = 0.0f;
  for (const engine::MeshRenderer* shape : shapes) {
    // The shape's pose in the load's axes (its parts hang straight under it).
    engine::Pose pose{};
    for (const engine::GameObject* o = &shape->gameObject(); o && o != &load; o = o->Parent())
      pose = o->LocalPose() * pose;
    const glm::mat3 turn = glm::mat3_cast(pose.rotation);
    const glm::vec3 half = shape->size * 0.5f;
    const float up = std::abs(turn[0][1]) * half.x + std::abs(turn[1][1]) * half.y + std::abs(turn[2][1]) * half.z;
    top = std::max(top, pose.Apply(shape->center).y + up);
  }
  return top;
}

void PlayerManager::StackLoad(engine::GameObject& load) {
  auto& loads = *stack;
  // Loads taken off since (a drop) leave the stack and go back to the deck.
  std::erase_if(loads, [](const Stacked& s) {
    if (s.load->ActiveSelf()) return false;
    glm::vec3 at = s.load->LocalPose().position;
    s.load->SetLocalPosition({at.x, s.deckY, at.z});
    return true;
  });
  if (std::none_of(loads.begin(), loads.end(), [&](const Stacked& s) { return s.load == &load; }))
    loads.push_back({&load, load.LocalPose().position.y});
  float y = loads.front().deckY;
  for (const Stacked& s : loads) {
    const glm::vec3 at = s.load->LocalPose().position;
    s.load->SetLocalPosition({at.x, y, at.z});
    y += LoadHeight(*s.load) + 0.05f;
  }
}

void PlayerManager::RemapReferences(const engine::CloneMap& map) {
  map.Fix(wood);
  map.Fix(rocks);
  map.Fix(barrels);
  map.Fix(haystacks);
  map.Fix(pipes);
}

}  // namespace gameplay
