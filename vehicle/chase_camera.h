// ChaseCamera: keeps its object (the scene's camera) behind and above the
// active player vehicle, looking at it. It follows the truck's heading
// with a soft lag so turns read on screen, swings round to look the way
// the truck goes while it reverses, snaps after a teleport (a checkpoint
// setting the truck down elsewhere), and stays above the terrain. Nothing
// comes between it and the truck: along the line of sight it is pulled in
// in front of solid things (hills, trunks, sheds) and of the rounded
// shapes of the scenery (tree crowns, rocks); and it stays out from under
// and inside the roofs that hang over the road with nothing solid to them
// (a fuel station's canopy), keeping below them. Depends on engine/ and the
// vehicle package's scene manager.
#pragma once

#include <glm/glm.hpp>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/component.h"
#include "engine/physics_world.h"

namespace engine {
class Terrain;
}

namespace vehicle {

class VehicleController;

class ChaseCamera : public engine::ComponentOf<ChaseCamera> {
 public:
  float distance = 10.5f;      // metres behind the truck
  float height = 4.2f;         // metres above it
  float lookHeight = 1.6f;     // the point looked at, above the truck's origin
  float followRate = 5.0f;     // how fast the camera catches up (1/s)
  float headingRate = 3.0f;    // how fast it swings round behind a turning truck (1/s)
  float snapDistance = 35.0f;  // a jump larger than this is a teleport: no glide
  float groundClearance = 1.2f;
  float reverseSpeed = 2.0f;   // km/h backwards from which it looks behind the truck
  float nearest = 2.5f;        // metres from the looked-at point it never comes closer than
  float margin = 0.4f;         // metres kept in front of what it is pulled in by

  void Update(float deltaTime) override;

 private:
  // Where the camera would sit for a truck at `target` heading `heading` (radians about Y).
  glm::vec3 Desired(const glm::vec3& target, float heading) const;
  float GroundHeightAt(const glm::vec3& p);
  // `to` pulled in towards `from` in front of anything in between.
  glm::vec3 ClearLine(const glm::vec3& from, const glm::vec3& to, const VehicleController& truck);
  // The scenery's rounded shapes of the running level, gathered when it
  // changes into a grid of squares on the ground, so a frame looks only at
  // those in the squares the line of sight crosses.
  void GatherScenery();

  struct Round {
    glm::vec3 center;
    glm::quat rotation;
    glm::vec3 half;  // half extents of the ellipsoid
  };
  struct SceneryGrid {
    glm::vec2 origin{0.0f};   // the corner of square (0, 0)
    int columns = 0, rows = 0;
    std::vector<std::vector<uint32_t>> squares;  // indices into `scenery`, row by row
    std::vector<uint32_t> seen;                  // the query each shape was last looked at in
    uint32_t query = 0;
  };
  static glm::ivec2 SquareOf(const SceneryGrid& grid, glm::vec2 p);  // clamped into the grid
  // `position` kept out of the overhead roofs, below any the truck is under.
  glm::vec3 BelowRoofs(glm::vec3 position, const glm::vec3& lookAt);

  // The easing shares of a frame, worked out again only when the frame's length or a rate changes.
  struct Easing {
    float delta = -1.0f, headingRate = 0.0f, followRate = 0.0f;
    float turn = 0.0f, follow = 0.0f;
  };
  engine::Fresh<Easing> easing;
  engine::Fresh<bool> hasTarget;
  engine::Fresh<float> heading;
  engine::Fresh<glm::vec3> lastTarget;
  engine::Fresh<engine::Terrain*> terrain;
  engine::Fresh<engine::Terrain*> sceneryOf;  // the terrain whose level `scenery` was gathered from
  engine::Fresh<std::vector<Round>> scenery;
  engine::Fresh<SceneryGrid> grid;
  engine::Fresh<std::vector<Round>> roofs;  // boxes: `half` is the box's half extents
  engine::Fresh<engine::StillRegion> sight;  // the still objects near the line of sight
};

}  // namespace vehicle
