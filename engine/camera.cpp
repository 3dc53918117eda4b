// Camera matrices.
#include "engine/camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/object.h"

namespace engine {

// Turns the object's world pose and the lens fields into the view and projection matrices,
// limiting values the projection can't take.
glm::mat4 Camera::ViewMatrix() const {
  const Pose pose = gameObject().WorldPose();
  const glm::vec3 forward = pose.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 up = pose.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  return glm::lookAt(pose.position, pose.position + forward, up);
}

glm::mat4 Camera::ProjectionMatrix(float aspect, float distance) const {
  // The projection divides by the aspect, so zero or less falls back to square.
  const float safeAspect = aspect > 0.0f ? aspect : 1.0f;
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  const float nearZ = std::max(nearClip, 0.01f);
  // Far stays beyond near: with near 0.3 and distance 0.1 it becomes 0.6.
  return glm::perspective(glm::radians(fov), safeAspect, nearZ, std::max(distance, nearZ * 2.0f));
}

float Camera::ViewDistance() const { return std::min(farClip, fogEnd); }

}  // namespace engine
