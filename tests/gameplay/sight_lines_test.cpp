// Lines of sight on the real levels: a line kept on a still region from
// frame to frame, as the chase camera casts it, meets what a ray cast
// alone through Bullet's broadphase meets, to the bit, while the truck
// drives; and so do lines onto the level's other bodies, awake or asleep.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/collider.h"
#include "engine/object.h"
#include "engine/physics_world.h"
#include "gameplay_run.h"

namespace {

class SightLines : public GameplayRun, public ::testing::WithParamInterface<int> {};

TEST_P(SightLines, ALineKeptOnAStillRegionMeetsWhatARayAloneMeets) {
  Start(GetParam());
  Run(2.0);  // settled on the ground
  constexpr int kLines = 8;
  engine::StillRegion regions[kLines + 1];
  std::map<std::string, int> met;
  int hits = 0, lines = 0, bodyHits = 0;
  // The level's other bodies (crates, props), each looked at from one side and then the other.
  std::vector<engine::RigidBody*> bodies;
  for (engine::RigidBody* rb : e.FindComponents<engine::RigidBody>())
    if (rb != &Body() && rb->IsActiveAndEnabled()) bodies.push_back(rb);
  std::vector<engine::StillRegion> around(bodies.size());
  for (int frame = 0; frame < 480; ++frame) {
    // Full throttle, weaving: the truck drives off along the road and beside it.
    e.input.SetDrive(std::sin(static_cast<float>(frame) * 0.02f), 1.0f, 0.0f, 0.0f);
    e.Frame(kFrame);
    const glm::vec3 truck = gm().playerClone->Position();
    const glm::vec3 lookAt = truck + glm::vec3(0.0f, 1.6f, 0.0f);
    for (int i = 0; i <= kLines; ++i) {
      // Round the truck at the camera's distance and height, some low enough to meet the ground;
      // the last one down through the truck itself, which only the lines that ignore it pass.
      const float angle = static_cast<float>(i) * 6.2831853f / kLines + static_cast<float>(frame) * 0.01f;
      const float up = i % 2 == 0 ? 4.2f : -2.0f;
      const glm::vec3 end = i == kLines ? truck - glm::vec3(0.0f, 3.0f, 0.0f)
                                        : truck + glm::vec3(std::sin(angle) * 10.5f, up, std::cos(angle) * 10.5f);
      const engine::RigidBody* ignore = i == kLines && frame % 2 == 0 ? nullptr : &Body();
      engine::RaycastHit alone, kept;
      const bool hitAlone = e.physics().Raycast(lookAt, end, alone, ignore);
      const bool hitKept = e.physics().Raycast(regions[i], lookAt, end, kept, ignore);
      ++lines;
      ASSERT_EQ(hitAlone, hitKept) << "frame " << frame << ", line " << i;
      if (!hitAlone) continue;
      ++hits;
      EXPECT_EQ(alone.point, kept.point) << "frame " << frame << ", line " << i;
      EXPECT_EQ(alone.distance, kept.distance) << "frame " << frame << ", line " << i;
      EXPECT_EQ(alone.normal, kept.normal) << "frame " << frame << ", line " << i;
      EXPECT_EQ(alone.collider, kept.collider) << "frame " << frame << ", line " << i;
      ++met[alone.collider ? alone.collider->gameObject().name : "(unnamed)"];
    }
    for (size_t b = 0; b < bodies.size(); ++b) {
      const glm::vec3 at = bodies[b]->gameObject().Position();
      const float side = (frame / 60) % 2 == 0 ? 1.0f : -1.0f;
      const glm::vec3 from = at + glm::vec3(6.0f * side, 3.0f, 2.0f), to = at - glm::vec3(2.0f * side, 1.0f, 0.5f);
      engine::RaycastHit alone, kept;
      const bool hitAlone = e.physics().Raycast(from, to, alone, &Body());
      ASSERT_EQ(hitAlone, e.physics().Raycast(around[b], from, to, kept, &Body())) << "frame " << frame << ", body " << b;
      if (!hitAlone) continue;
      EXPECT_TRUE(alone.point == kept.point && alone.distance == kept.distance && alone.normal == kept.normal &&
                  alone.collider == kept.collider)
          << "frame " << frame << ", body " << b;
      ++bodyHits;
    }
  }
  EXPECT_EQ(bodyHits > 0, !bodies.empty());
  EXPECT_GT(glm::length(gm().playerClone->Position()), 0.0f);
  EXPECT_GT(hits, lines / 3);
  EXPECT_GT(met.size(), 2u);  // the ground, the truck and the scenery beside the road
  EXPECT_GT(met["Chassis"], 0);  // the truck, met by the lines that do not ignore it
}

// The first level, a middle one and the longest.
INSTANTIATE_TEST_SUITE_P(Levels, SightLines, ::testing::Values(0, 9, 19));

}  // namespace
