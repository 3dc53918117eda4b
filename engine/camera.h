// Camera: the view the runtime draws the 3D world from, at its object's
// pose looking along the object's +Z with +Y up (the way trucks and spawn
// points face). It also carries how the world looks from here: the sky,
// the fog that hides the far edge, and the sun. Depends on GLM.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class Camera : public ComponentOf<Camera> {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 420.0f;
  glm::vec4 skyColor{0.36f, 0.58f, 0.86f, 1.0f};  // straight up
  glm::vec4 fogColor{0.74f, 0.82f, 0.9f, 1.0f};   // the horizon, and what the fog fades to
  float fogStart = 90.0f;                          // metres from the eye
  float fogEnd = 400.0f;                           // fully fogged beyond; nothing is drawn past it
  glm::vec3 sunDirection{-0.45f, -0.8f, -0.4f};    // the way the light travels
  glm::vec4 sunColor{1.0f, 0.96f, 0.88f, 1.0f};
  unsigned DrawKinds() const override { return kWorldPart; }

  // World to view (OpenGL convention: the view looks down its -Z).
  glm::mat4 ViewMatrix() const;
  // View to clip space for a viewport of this width / height, drawing out
  // to `distance` metres (ViewDistance(), or nearer in thick weather).
  glm::mat4 ProjectionMatrix(float aspect, float distance) const;
  // How far the world is drawn: the nearer of the far clip and the fog's end.
  float ViewDistance() const;
};

}  // namespace engine
