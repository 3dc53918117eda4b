// A placement in space: position and rotation, plus a scale for drawing
// (physics shapes carry their own sizes). Depends on GLM.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

  glm::vec3 Apply(const glm::vec3& p) const { return position + rotation * p; }
  Pose operator*(const Pose& child) const { return Pose{Apply(child.position), rotation * child.rotation}; }
  Pose Inverse() const {
    const glm::quat inv = glm::inverse(rotation);
    return Pose{inv * -position, inv};
  }
  bool operator==(const Pose&) const = default;
};

// Degrees about the three axes, as level files and builders write them.
inline glm::quat Euler(float xDeg, float yDeg, float zDeg) {
  return glm::quat(glm::radians(glm::vec3(xDeg, yDeg, zDeg)));
}

}  // namespace engine
