// Turntable.
#include "menus/turntable.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"

namespace menus {

void Turntable::Update(float deltaTime) {
  // At 30 degrees a second, a 0.02 s frame turns 0.6 degrees, so the speed doesn't depend on frame
  // rate.
  const glm::quat turn = glm::angleAxis(glm::radians(degreesPerSecond * deltaTime), glm::vec3(0.0f, 1.0f, 0.0f));
  auto& o = gameObject();
  o.SetLocalRotation(glm::normalize(turn * o.LocalPose().rotation));
}

}  // namespace menus
