// Props and hazards, and the roll-over check: obstacles against "Ground"
// and other objects, animals struck once, the visual wheel following only
// the physics wheel's position, and roll-over time adding up across
// separate spells under the speed, kinematic and automatic-reset rules.
#include <gtest/gtest.h>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/terrain.h"
#include "vehicle/wheel_collider.h"
#include "gameplay/animal_animation_controller.h"
#include "gameplay/custom_wheel.h"
#include "gameplay/object_manager.h"
#include "gameplay_run.h"
#include "vehicle/rollover_check.h"

namespace {

class Props : public GameplayRun {
 protected:
  template <class T>
  T& InLevel() {
    std::vector<T*> found;
    gm().levelClone->GetComponentsInChildren(found);
    return *found.front();
  }
  // A static box tagged `tag`, high above the level so nothing else is near.
  engine::GameObject& Slab(const std::string& tag, glm::vec3 at) {
    auto& slab = e.CreateObject("Slab");
    slab.tag = tag;
    slab.SetPosition(at);
    slab.AddComponent<engine::BoxCollider>().size = {4.0f, 1.0f, 4.0f};
    return slab;
  }
  void Drop(engine::GameObject& object, glm::vec3 at) {
    object.SetPosition(at);
    object.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* body = object.GetComponent<engine::RigidBody>();
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
};

TEST_F(Props, AnObstacleTouchingTheGroundFailsTheLevelAndOtherContactsDoNot) {
  Start(0);
  engine::GameObject& crate = InLevel<gameplay::ObjectManager>().gameObject();
  Run(1.0);
  EXPECT_TRUE(gm().canFail);  // resting on its stand from the start

  // Untagged, the truck, another obstacle: nothing.
  Drop(crate, Slab("Untagged", {500, 20, 500}).Position() + glm::vec3(0, 1.2f, 0));
  Run(1.0);
  EXPECT_TRUE(gm().canFail);
  const glm::vec3 roof = gm().playerClone->Position() + glm::vec3(0, 3.0f, 0);
  Drop(crate, roof);
  Run(1.0);
  EXPECT_TRUE(gm().canFail);
  auto& other = Slab("Untagged", {-500, 20, -500});
  other.AddComponent<engine::RigidBody>().isKinematic = true;
  other.AddComponent<gameplay::ObjectManager>();
  Drop(crate, other.Position() + glm::vec3(0, 1.2f, 0));
  Run(1.0);
  EXPECT_TRUE(gm().canFail);

  // Ground: the ground-contact sequence.
  Drop(crate, Slab("Ground", {500, 40, -500}).Position() + glm::vec3(0, 1.2f, 0));
  RunUntil([&] { return !gm().canFail; }, 1.0);
  EXPECT_FALSE(gm().canFail);
  EXPECT_EQ(e.platform.vibrations, 1);
  Run(1.0 + kFrame);
  EXPECT_TRUE(gm().AlertPanel->ActiveSelf());
  Run(4.0);
  EXPECT_TRUE(gm().failPanel->ActiveSelf());
}

TEST_F(Props, ATruckHittingTheObstacleStandAt40KmhIsNotStoppedDeadByIt) {
  Start(0);
  engine::GameObject& stand = *gm().levelClone->FindChild("ObstacleStand");
  Run(0.5);
  // Head on at the stand from 12 m, at 40 km/h, and coast.
  const glm::vec3 at = stand.Position();
  PlaceTruck(at + glm::vec3(-12.0f, 0.0f, 0.0f));
  gm().playerClone->SetRotation(engine::Euler(0.0f, 90.0f, 0.0f));  // facing +X
  Body().SetVelocity(glm::vec3(40.0f / 3.6f, 0.0f, 0.0f));
  Run(2.0);
  EXPECT_GT(gm().playerClone->Position().x, at.x + 3.0f);  // through where the stand stood
  EXPECT_GT(glm::length(Body().Velocity()) * 3.6f, 25.0f);  // most of its speed kept
  EXPECT_GT(glm::distance(stand.Position(), at), 1.0f);      // the stand gave way
  // ... and the crate on it, woken with it, came down: nothing hangs in the air.
  Run(3.0);
  EXPECT_LT(InLevel<gameplay::ObjectManager>().gameObject().Position().y, at.y + 1.0f);
}

// On every level, sloping roadside or not, the stand sits level on its
// ground with no leg sunk in, and stand and crate keep still while no truck
// comes near: the level is not failed by an obstacle on its own.
TEST_F(Props, EveryLevelsObstacleStandsStillOnItsGroundUntilATruckComesBy) {
  for (int level = 0; level < scenes::kLevelCount; ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    Start(level);
    engine::GameObject& stand = *gm().levelClone->FindChild("ObstacleStand");
    engine::GameObject& crate = InLevel<gameplay::ObjectManager>().gameObject();
    const auto& terrain = InLevel<engine::Terrain>();
    float highest = -1e9f, lowest = 1e9f;
    for (float x : {-0.7f, 0.7f})
      for (float z : {-0.7f, 0.7f}) {
        const glm::vec3 leg = stand.WorldPose().Apply({x, 0.0f, z});
        const float below = leg.y - terrain.WorldHeightAt(leg.x, leg.z);  // how far the leg stands off its ground
        highest = std::max(highest, below);
        lowest = std::min(lowest, below);
      }
    EXPECT_GT(lowest, -0.01f) << "a leg sunk into the ground";
    EXPECT_LT(highest, 0.3f) << "the stand hangs above its ground";
    const glm::vec3 up = stand.Rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_LT(glm::length(glm::vec2(up.x, up.z)), 1e-3f) << "the stand leans";

    const glm::vec3 standAt = stand.Position(), crateAt = crate.Position();
    Run(60.0);
    EXPECT_LT(glm::distance(stand.Position(), standAt), 0.01f);
    EXPECT_LT(glm::distance(crate.Position(), crateAt), 0.01f);
    EXPECT_TRUE(gm().canFail);
  }
}

TEST_F(Props, TheTruckStrikesAnAnimalOnceAndOtherCollidersLeaveItGrazing) {
  Start(0);
  auto& animal = InLevel<gameplay::AnimalAnimationController>();
  auto& animation = *animal.gameObject().GetComponent<engine::Animation>();
  auto& volume = *animal.gameObject().GetComponent<engine::BoxCollider>();
  Run(0.5);
  EXPECT_EQ(animation.clip, "graze");
  EXPECT_TRUE(animation.IsPlaying());

  auto& crate = e.CreateObject("Crate");
  crate.AddComponent<engine::RigidBody>();
  crate.AddComponent<engine::BoxCollider>();
  crate.SetPosition(animal.gameObject().Position() + glm::vec3(0, 1.0f, 0));
  Run(0.5);
  EXPECT_EQ(animation.clip, "graze");
  EXPECT_TRUE(volume.enabled());
  e.DestroyImmediate(crate);

  const int plays = animation.playCount;
  PlaceTruck(animal.gameObject().Position());
  Run(0.5);
  EXPECT_EQ(animation.clip, "fall");
  EXPECT_TRUE(animation.IsPlaying());
  EXPECT_EQ(animation.playCount, plays + 1);
  EXPECT_FALSE(volume.enabled());
  EXPECT_TRUE(gm().canFail);  // no other consequence

  PlaceTruck(animal.gameObject().Position() + glm::vec3(20, 0, 0));
  Run(0.5);
  PlaceTruck(animal.gameObject().Position());
  Run(0.5);
  EXPECT_EQ(animation.playCount, plays + 1);
}

TEST(CustomWheel, TheVisualWheelFollowsOnlyThePositionAndNeedsAChild) {
  engine::SetLogSink({});
  for (bool withChild : {true, false}) {
    engine::Engine e;
    auto& axle = e.CreateObject("Axle");
    auto& collider = axle.AddComponent<vehicle::WheelCollider>();
    if (withChild) e.CreateObject("Hub", &axle);
    auto& visual = e.CreateObject("Visual");
    const glm::quat own = engine::Euler(0, 0, 90);
    visual.SetWorldPose(engine::Pose{{1, 2, 3}, own});
    axle.AddComponent<gameplay::CustomWheel>().wheel = &visual;
    axle.SetWorldPose({{4.0f, 0.5f, -2.0f}, engine::Euler(30, 45, 0)});  // steered and spun
    e.Frame(1.0 / 60.0);
    glm::vec3 wheelAt;
    glm::quat wheelTurn;
    collider.GetWorldPose(wheelAt, wheelTurn);
    EXPECT_EQ(visual.Position(), withChild ? wheelAt : glm::vec3(1, 2, 3));
    EXPECT_NEAR(std::abs(glm::dot(visual.Rotation(), own)), 1.0f, 1e-5f);
  }
  engine::SetLogSink(engine::StderrSink());
}

// A slow or fast box with the package's controller, its pose set by the test.
class Rollover : public ::testing::Test {
 protected:
  Rollover() {
    engine::SetLogSink({});
    vehicle::Settings() = vehicle::VehicleSettings{};
    vehicle::Settings().autoReset = true;
    body = &truck.AddComponent<engine::RigidBody>();
    body->useGravity = false;
    controller = &truck.AddComponent<vehicle::VehicleController>();
    controller->useFuelConsumption = false;
    check = &truck.AddComponent<vehicle::RolloverCheck>();
    check->onRolledOver = [this] { ++calls; };
    e.Frame(kFrame);
  }
  ~Rollover() override {
    vehicle::Settings() = vehicle::VehicleSettings{};
    engine::SetLogSink(engine::StderrSink());
  }
  // Holds the truck at this roll (and heading) for `seconds`.
  void Hold(float rollDegrees, double seconds, float yaw = 0.0f, float pitch = 0.0f) {
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) {
      truck.SetRotation(engine::Euler(0, yaw, 0) * engine::Euler(pitch, 0, 0) * engine::Euler(0, 0, rollDegrees));
      e.Frame(kFrame);
    }
  }

  static constexpr double kFrame = 1.0 / 60.0;
  engine::Engine e;
  engine::GameObject& truck = e.CreateObject("Truck");
  engine::RigidBody* body = nullptr;
  vehicle::VehicleController* controller = nullptr;
  vehicle::RolloverCheck* check = nullptr;
  int calls = 0;
};

TEST_F(Rollover, OnlyASideOrRoofCountsWhateverTheHeading) {
  struct Case {
    float roll;
    bool counts;
  } cases[] = {{0, false}, {59, false}, {61, true}, {90, true}, {180, true}, {299, true}, {301, false}, {-90, true}, {-59, false}};
  for (float yaw : {0.0f, 135.0f})
    for (const Case& c : cases) {
      check->rolloverTimer = 0.0f;
      Hold(c.roll, 0.5, yaw, 10.0f);
      EXPECT_EQ(check->rolloverTimer > 0.4f, c.counts) << c.roll << " at heading " << yaw;
    }
}

TEST_F(Rollover, TimeOnTheSideAddsUpAcrossSpellsAndFailsPastTwoSeconds) {
  Hold(90, 1.0);
  Hold(0, 1.0);  // back on the wheels: the timer keeps its second
  EXPECT_NEAR(check->rolloverTimer, 1.0f, 0.02f);
  Hold(90, 0.9);
  EXPECT_EQ(calls, 0);
  Hold(90, 0.2);  // passes 2 s
  EXPECT_GE(calls, 1);
  const int after = calls;
  Hold(90, 0.5);  // every further frame on the side calls again
  EXPECT_GT(calls, after + 20);
}

TEST_F(Rollover, NoCountAtSpeedWhenKinematicOrWithoutAutomaticReset) {
  struct Case {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"speed 7.2 km/h", [this] { body->SetVelocity({2.0f, 0.0f, 0.0f}); }},
      {"kinematic", [this] { body->isKinematic = true; }},
      {"automatic reset off", [] { vehicle::Settings().autoReset = false; }},
  };
  for (const Case& c : cases) {
    check->rolloverTimer = 0.0f;
    c.set();
    Hold(90, 3.0);
    EXPECT_EQ(check->rolloverTimer, 0.0f) << c.what;
    EXPECT_EQ(calls, 0) << c.what;
    body->SetVelocity(glm::vec3(0.0f));
    body->isKinematic = false;
    vehicle::Settings().autoReset = true;
  }
  Hold(90, 0.5);
  EXPECT_GT(check->rolloverTimer, 0.4f);  // slow again: it counts
}

TEST_F(Rollover, StandsStillWhilePaused) {
  Hold(90, 1.0);
  e.time.timeScale = 0.0f;
  Hold(90, 5.0);
  EXPECT_NEAR(check->rolloverTimer, 1.0f, 0.02f);
  EXPECT_EQ(calls, 0);
}

TEST_F(Props, LyingOnItsSideFailsTheLevel) {
  AddSoundService();
  Start(0);
  Run(1.0);
  engine::GameObject& truck = *gm().playerClone;
  const glm::vec3 at = truck.Position() + glm::vec3(0, 1.0f, 0);
  for (int frame = 0; frame < 3 * 60; ++frame) {
    truck.SetPosition(at);
    truck.SetRotation(engine::Euler(0, 0, 90));
    Body().SetVelocity(glm::vec3(0.0f));
    e.Frame(kFrame);
  }
  EXPECT_FALSE(gm().canFail);
  EXPECT_EQ(Played("loss"), 1);
  Run(5.0);
  EXPECT_TRUE(gm().failPanel->ActiveSelf());
}

}  // namespace
