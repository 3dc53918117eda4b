// ChaseCamera: keeps its object (the scene's camera) behind and above the
// active player vehicle, looking at it. It follows the truck's heading
// with a soft lag so turns read on screen, snaps after a teleport (a
// checkpoint setting the truck down elsewhere), and stays above the
// terrain. Depends on engine/ and the vehicle package's scene manager.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {
class Terrain;
}

namespace vehicle {

class ChaseCamera : public engine::ComponentOf<ChaseCamera> {
 public:
  float distance = 10.5f;      // metres behind the truck
  float height = 4.2f;         // metres above it
  float lookHeight = 1.6f;     // the point looked at, above the truck's origin
  float followRate = 5.0f;     // how fast the camera catches up (1/s)
  float headingRate = 3.0f;    // how fast it swings round behind a turning truck (1/s)
  float snapDistance = 35.0f;  // a jump larger than this is a teleport: no glide
  float groundClearance = 1.2f;

  void Update(float deltaTime) override;

 private:
  // Where the camera would sit for a truck at `target` heading `heading` (radians about Y).
  glm::vec3 Desired(const glm::vec3& target, float heading) const;
  float GroundHeightAt(const glm::vec3& p);

  engine::Fresh<bool> hasTarget;
  engine::Fresh<float> heading;
  engine::Fresh<glm::vec3> lastTarget;
  engine::Fresh<engine::Terrain*> terrain;
};

}  // namespace vehicle
