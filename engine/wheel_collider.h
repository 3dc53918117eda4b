// WheelCollider: one physics wheel of a vehicle. The vehicle package places
// it each physics step where its suspension, steering and spin put the
// wheel; GetWorldPose() reports that pose (the object's own pose until the
// package has set one).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

class WheelCollider : public ComponentOf<WheelCollider> {
 public:
  float radius = 0.5f;
  float suspensionDistance = 0.3f;

  void GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    const Pose pose = hasPose.value ? worldPose.value : gameObject().WorldPose();
    position = pose.position;
    rotation = pose.rotation;
  }
  void SetWorldPose(const Pose& pose) {
    worldPose = pose;
    hasPose = true;
  }

 private:
  Fresh<Pose> worldPose;
  Fresh<bool> hasPose;
};

}  // namespace engine
