// What the wheels stand on: a TerrainCollider height field made solid from
// a Terrain, and the wheel rays, which pass through trigger volumes and the
// truck itself and stay exact on the big ground box.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>

#include "drive_world.h"
#include "engine/physics_world.h"
#include "engine/terrain.h"
#include "engine/terrain_collider.h"
#include "vehicle/wheel_collider.h"

namespace {

using drive::DriveWorld;

// Rolling hills, gentle enough to park on, on a terrain object placed off the origin.
constexpr glm::vec3 kTerrainAt{5.0f, 2.0f, -3.0f};

float Hill(float x, float z) { return 1.5f * std::sin(x * 0.05f) + 1.0f * std::cos(z * 0.04f); }

void Hills(engine::Engine& e) {
  auto& ground = e.CreateObject("Terrain");
  ground.SetLocalPosition(kTerrainAt);
  auto& terrain = ground.AddComponent<engine::Terrain>();
  terrain.resolution = 65;
  terrain.size = 256.0f;
  const float spacing = terrain.Spacing();
  for (int iz = 0; iz < terrain.resolution; ++iz)
    for (int ix = 0; ix < terrain.resolution; ++ix)
      terrain.heights.push_back(Hill(static_cast<float>(ix) * spacing - 128.0f, static_cast<float>(iz) * spacing - 128.0f));
  ground.AddComponent<engine::TerrainCollider>();
}

TEST(Ground, ATruckComesToRestOnTheHeightFieldNotThroughIt) {
  const glm::vec2 spot{20.0f, 30.0f};  // world x, z
  const float surface = kTerrainAt.y + Hill(spot.x - kTerrainAt.x, spot.y - kTerrainAt.z);
  for (int truck = 0; truck < static_cast<int>(scenes::kTrucks.size()); ++truck) {
    DriveWorld w(Hills, truck, {{spot.x, surface + 2.5f, spot.y}, {}});
    w.Drive(4.0);
    const auto* terrain = w.e.Find("Terrain")->GetComponent<engine::Terrain>();
    EXPECT_LT(glm::length(w.body->Velocity()), 0.05f) << truck;
    for (const vehicle::WheelCollider* wheel : w.vehicle->Wheels()) {
      ASSERT_TRUE(wheel->IsGrounded()) << truck;
      const glm::vec3 at = wheel->ContactPoint() - kTerrainAt;
      EXPECT_NEAR(wheel->ContactPoint().y, kTerrainAt.y + terrain->HeightAt(at.x, at.z), 0.05f) << truck;
    }
    EXPECT_GT(w.truck->Position().y, surface + 0.8f) << truck;
  }
}

TEST(Ground, TerrainHeightsThatDoNotFitTheGridLogAndGiveFlatGround) {
  engine::LogCapture log;
  DriveWorld w(
      [](engine::Engine& e) {
        auto& ground = e.CreateObject("Terrain");
        ground.SetLocalPosition({0.0f, 3.0f, 0.0f});
        auto& terrain = ground.AddComponent<engine::Terrain>();
        terrain.resolution = 33;
        terrain.heights.assign(10, 50.0f);
        ground.AddComponent<engine::TerrainCollider>();
      },
      0, {{0.0f, 5.0f, 0.0f}, {}});
  EXPECT_TRUE(log.Contains("terrain heights do not match its resolution"));
  w.Drive(3.0);
  for (const vehicle::WheelCollider* wheel : w.vehicle->Wheels()) EXPECT_NEAR(wheel->ContactPoint().y, 3.0f, 1e-3f);
}

// A scene with the ground box, a trigger volume and a solid crate standing on it.
void GroundWithVolumes(engine::Engine& e) {
  drive::FlatGround(e);
  auto& checkpoint = e.CreateObject("Checkpoint");
  checkpoint.SetLocalPosition({0.0f, 2.5f, 0.0f});
  auto& volume = checkpoint.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  volume.size = {10.0f, 5.0f, 10.0f};
  auto& crate = e.CreateObject("Crate");
  crate.SetLocalPosition({30.0f, 0.5f, 0.0f});
  crate.AddComponent<engine::BoxCollider>().size = {1.0f, 1.0f, 1.0f};
}

TEST(Ground, RaysPassTriggerVolumesAndTheIgnoredBodyButStopAtSolids) {
  DriveWorld w(GroundWithVolumes, 0, {{-30.0f, 1.5f, 0.0f}, {}});
  w.Drive(0.5);
  engine::PhysicsWorld& physics = w.e.physics();
  struct Case {
    glm::vec3 from;
    const engine::RigidBody* ignore;
    float wantY;
    const char* wantHit;
  } cases[] = {
      {{0.0f, 10.0f, 0.0f}, nullptr, 0.0f, "Ground"},        // straight through the checkpoint
      {{30.0f, 10.0f, 0.0f}, nullptr, 1.0f, "Crate"},
      {{-30.0f, 10.0f, 0.0f}, nullptr, -1.0f, "Chassis"},    // the truck's load bed
      {{-30.0f, 10.0f, 0.0f}, w.body, 0.0f, "Ground"},       // the truck looking past itself
  };
  for (const Case& c : cases) {
    engine::RaycastHit hit;
    ASSERT_TRUE(physics.Raycast(c.from, c.from - glm::vec3(0.0f, 20.0f, 0.0f), hit, c.ignore)) << c.wantHit;
    ASSERT_NE(hit.collider, nullptr) << c.wantHit;
    EXPECT_EQ(hit.collider->gameObject().name, c.wantHit);
    if (c.wantY >= 0.0f) {
      EXPECT_NEAR(hit.point.y, c.wantY, 1e-4f) << c.wantHit;
    }
    EXPECT_NEAR(hit.distance, c.from.y - hit.point.y, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  }
  engine::RaycastHit none;
  EXPECT_FALSE(physics.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, 5.5f, 0.0f}, none));  // ends inside the trigger only
}

TEST(Ground, WheelRaysStayExactFarAcrossTheBigGroundBox) {
  DriveWorld w;
  for (float x : {-800.0f, -250.0f, 0.93f, 333.3f, 990.0f})
    for (float z : {-700.0f, 2.26f, 480.0f}) {
      engine::RaycastHit hit;
      ASSERT_TRUE(w.e.physics().Raycast({x, 1.05f, z}, {x, -0.95f, z}, hit, w.body)) << x << "," << z;
      EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f) << x << "," << z;
    }
}

TEST(Ground, ATruckInsideACheckpointVolumeStandsOnTheGroundAsAnywhere) {
  DriveWorld inside(GroundWithVolumes);
  DriveWorld outside;
  inside.Drive(3.0);
  outside.Drive(3.0);
  EXPECT_NEAR(inside.truck->Position().y, outside.truck->Position().y, 1e-3f);
}

// Lines over a height field meet it where Bullet's own ray test does,
// also those that pass a hair above or below a crest: the cheap test that
// rules the ground out under a high line must never drop a real hit.
TEST(Ground, LinesOverTheHeightFieldMeetItWhereBulletsRayTestDoes) {
  engine::Engine e;
  auto& ground = e.CreateObject("Terrain");
  ground.SetLocalPosition(kTerrainAt);
  auto& terrain = ground.AddComponent<engine::Terrain>();
  terrain.resolution = 33;
  terrain.size = 256.0f;  // 8 m between samples, as the levels have
  // Sharp ridges on the gentle hills: crests a line of sight can skim.
  const auto height = [](int ix, int iz) { return Hill(ix * 8.0f, iz * 8.0f) + ((ix * 7 + iz * 13) % 5 == 0 ? 3.0f : 0.0f); };
  for (int iz = 0; iz < terrain.resolution; ++iz)
    for (int ix = 0; ix < terrain.resolution; ++ix) terrain.heights.push_back(height(ix, iz));
  ground.AddComponent<engine::TerrainCollider>();
  e.Frame(1.0 / 60.0);

  int hits = 0, misses = 0;
  for (int i = 0; i < 2000; ++i) {
    // Start over a sample and end 2 to 20 m away, each end a little above or below the ground there.
    const int ix = 2 + i % 28, iz = 2 + (i / 28) % 28;
    const float angle = static_cast<float>(i) * 2.39996f, reach = 2.0f + static_cast<float>(i % 19);
    const glm::vec3 start = kTerrainAt + glm::vec3(static_cast<float>(ix) * 8.0f - 128.0f, height(ix, iz), static_cast<float>(iz) * 8.0f - 128.0f);
    const glm::vec3 end = start + glm::vec3(std::sin(angle) * reach, 0.0f, std::cos(angle) * reach);
    const glm::vec3 from = start + glm::vec3(0.0f, -0.2f + 0.01f * static_cast<float>(i % 37), 0.0f);
    const glm::vec3 to = end + glm::vec3(0.0f, -1.0f + 0.13f * static_cast<float>(i % 31), 0.0f);
    engine::RaycastHit hit;
    const bool ours = e.physics().Raycast(from, to, hit);
    btCollisionWorld::ClosestRayResultCallback bullet(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
    e.physics().World().rayTest(bullet.m_rayFromWorld, bullet.m_rayToWorld, bullet);
    ASSERT_EQ(ours, bullet.hasHit()) << i;
    if (!ours) {
      ++misses;
      continue;
    }
    ++hits;
    EXPECT_NEAR(hit.distance / glm::length(to - from), bullet.m_closestHitFraction, 1e-5f) << i;
  }
  EXPECT_GT(hits, 400);
  EXPECT_GT(misses, 400);
}

}  // namespace
