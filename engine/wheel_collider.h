// WheelCollider: one physics wheel of a vehicle. GetWorldPose() reports
// where the wheel is in the world; this plain form reports its object's
// pose, which the vehicle package moves with its suspension.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {

class WheelCollider : public ComponentOf<WheelCollider> {
 public:
  float radius = 0.5f;

  void GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    const Pose pose = gameObject().WorldPose();
    position = pose.position;
    rotation = pose.rotation;
  }
};

}  // namespace engine
