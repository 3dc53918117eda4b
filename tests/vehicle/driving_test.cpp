// The driving model on real Bullet with the game's own trucks, driven as a
// keyboard would through engine::Input: pulling away and the gearbox,
// brakes, steering, reverse, the can-be-driven flag, a stopped engine and
// a dry tank, roll-over, the wheels' poses and the automatic reset.
#include <gtest/gtest.h>

#include "drive_world.h"
#include "engine/mesh_renderer.h"
#include "vehicle/wheel_collider.h"

namespace {

using drive::DriveWorld;
using drive::Keys;
using vehicle::VehicleController;

constexpr int kTruckCount = static_cast<int>(scenes::kTrucks.size());

class EveryTruck : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Trucks, EveryTruck, ::testing::Range(0, kTruckCount));

TEST_P(EveryTruck, StandsStillOnItsWheelsWhereItWasPut) {
  DriveWorld w(drive::FlatGround, GetParam());
  w.Drive(4.0);
  EXPECT_NEAR(w.truck->Position().x, 0.0f, 0.02f);
  EXPECT_NEAR(w.truck->Position().z, 0.0f, 0.02f);
  EXPECT_LT(glm::length(w.body->Velocity()), 0.01f);
  EXPECT_GT(w.Up().y, 0.999f);
  for (const vehicle::WheelCollider* wheel : w.vehicle->Wheels()) EXPECT_TRUE(wheel->IsGrounded());
  EXPECT_NEAR(w.vehicle->EngineRPM(), w.vehicle->powertrain.idleRPM, 1.0f);
}

TEST_P(EveryTruck, PullsAwayStraightShiftsUpAndReachesAPlausibleSpeed) {
  DriveWorld w(drive::FlatGround, GetParam(), {{0.0f, 1.5f, -950.0f}, {}});  // a kilometre of road ahead
  w.Drive(1.0);
  float maxRPM = 0.0f;
  w.Drive(8.0, Keys{0, 1}, [&] { maxRPM = std::max(maxRPM, w.vehicle->EngineRPM()); });
  const float after8 = w.vehicle->ForwardSpeed();
  EXPECT_GT(after8, 45.0f);  // a truck, not a sports car, nor a tractor
  EXPECT_LT(after8, 90.0f);
  EXPECT_GT(w.truck->Position().z, -910.0f);
  EXPECT_NEAR(w.truck->Position().x, 0.0f, 0.5f);
  EXPECT_GE(w.vehicle->Gear(), 3);
  EXPECT_LE(maxRPM, w.vehicle->powertrain.maxRPM + 200.0f);
  w.Drive(40.0, Keys{0, 1});
  EXPECT_GT(w.vehicle->ForwardSpeed(), 90.0f);
  EXPECT_LT(w.vehicle->ForwardSpeed(), 130.0f);
  EXPECT_NEAR(w.vehicle->Speed(), glm::length(w.body->Velocity()) * 3.6f, 0.5f);
}

TEST_P(EveryTruck, BrakesStopItFrom60InAPlausibleDistance) {
  DriveWorld w(drive::FlatGround, GetParam());
  w.SpeedUpTo(60.0f);
  const float start = w.truck->Position().z;
  float stoppedAt = -1.0f;
  w.Drive(6.0, Keys{0, 0, 1}, [&] {
    if (stoppedAt < 0.0f && w.vehicle->ForwardSpeed() < 0.5f) stoppedAt = w.truck->Position().z - start;
  });
  ASSERT_GT(stoppedAt, 0.0f) << "still rolling";
  EXPECT_GT(stoppedAt, 15.0f);  // 60 km/h at 0.6 g takes about 24 m
  EXPECT_LT(stoppedAt, 40.0f);
}

TEST(Driving, SteeringTurnsTheWayAskedAndLessSharplyWhenFast) {
  struct Case {
    float steer;
    float kmh;
  } cases[] = {{1.0f, 20.0f}, {-1.0f, 20.0f}, {1.0f, 70.0f}};
  float headingAt20 = 0.0f;
  for (const Case& c : cases) {
    DriveWorld w;
    w.SpeedUpTo(c.kmh);
    const float before = w.Heading();
    float lateral = 0.0f;
    glm::vec3 last = w.body->Velocity();
    w.Drive(2.0, Keys{c.steer, 0.5f}, [&] {
      const glm::vec3 v = w.body->Velocity();
      lateral = std::max(lateral, glm::length((v - last) / static_cast<float>(drive::kFrame)));
      last = v;
    });
    const float turned = w.Heading() - before;
    EXPECT_LT(turned * c.steer, -20.0f) << c.steer << " at " << c.kmh;  // right is clockwise from above
    if (c.kmh == 20.0f && c.steer > 0) headingAt20 = turned;
    if (c.kmh == 70.0f) {
      EXPECT_GT(turned, headingAt20);  // wider at speed
      EXPECT_LT(lateral, 0.75f * 9.81f);
    }
  }
}

TEST(Driving, HoldingTheBrakeAtAStandstillReversesAndTheGasGoesForwardAgain) {
  DriveWorld w;
  w.Drive(1.0);
  w.Drive(0.2, Keys{0, 0, 1});
  EXPECT_FALSE(w.vehicle->Reversing());  // a short press only brakes
  EXPECT_NEAR(w.vehicle->ForwardSpeed(), 0.0f, 0.5f);
  w.Drive(4.0, Keys{0, 0, 1});
  EXPECT_TRUE(w.vehicle->Reversing());
  EXPECT_EQ(w.vehicle->Gear(), -1);
  EXPECT_LT(w.vehicle->ForwardSpeed(), -8.0f);
  EXPECT_LT(w.truck->Position().z, -3.0f);
  // The gas first brakes the reversing truck, then drives it forwards.
  w.Drive(5.0, Keys{0, 1});
  EXPECT_FALSE(w.vehicle->Reversing());
  EXPECT_GT(w.vehicle->ForwardSpeed(), 5.0f);
}

TEST(Driving, WithoutControlThePlayersInputDoesNothingAndTheBrakesHold) {
  DriveWorld w;
  w.Drive(1.0);
  w.vehicle->canControl = false;
  w.Drive(3.0, Keys{1, 1});
  EXPECT_LT(glm::length(w.truck->Position() - glm::vec3(0.0f, w.truck->Position().y, 0.0f)), 0.05f);
  EXPECT_LT(w.vehicle->Speed(), 0.2f);
  for (const vehicle::WheelCollider* wheel : w.vehicle->Wheels()) EXPECT_NEAR(wheel->SteerAngle(), 0.0f, 1e-3f);

  // Taken away at speed, the truck is braked to a stop.
  w.vehicle->canControl = true;
  w.SpeedUpTo(40.0f);
  w.vehicle->canControl = false;
  w.Drive(5.0, Keys{0, 1});
  EXPECT_LT(w.vehicle->Speed(), 0.5f);
}

TEST(Driving, AStoppedEngineOrADryTankGivesNoDrive) {
  struct Case {
    const char* what;
    std::function<void(VehicleController&)> apply;
    float wantRPM;
  } cases[] = {{"engine stopped", [](VehicleController& v) { v.KillEngine(); }, 0.0f},
               {"tank dry", [](VehicleController& v) { v.fuelInput = 0.0f; }, 800.0f}};
  for (const Case& c : cases) {
    DriveWorld w;
    w.vehicle->useFuelConsumption = false;
    w.Drive(1.0);
    c.apply(*w.vehicle);
    w.Drive(3.0, Keys{0, 1});
    EXPECT_LT(w.vehicle->Speed(), 0.5f) << c.what;
    EXPECT_NEAR(w.vehicle->EngineRPM(), c.wantRPM, 1.0f) << c.what;
  }
  DriveWorld w;
  w.vehicle->KillEngine();
  w.Drive(1.0, Keys{0, 1});
  w.vehicle->StartEngine();
  w.Drive(3.0, Keys{0, 1});
  EXPECT_GT(w.vehicle->ForwardSpeed(), 10.0f);
}

TEST_P(EveryTruck, StaysUprightThroughFullLockTurnsAndASlalom) {
  for (float kmh : {30.0f, 70.0f}) {
    DriveWorld w(drive::FlatGround, GetParam());
    w.SpeedUpTo(kmh);
    float lowest = 1.0f;
    w.Drive(3.0, Keys{1, 1}, [&] { lowest = std::min(lowest, w.Up().y); });
    for (int swing = 0; swing < 6; ++swing)
      w.Drive(0.8, Keys{swing % 2 ? 1.0f : -1.0f, 1}, [&] { lowest = std::min(lowest, w.Up().y); });
    EXPECT_GT(lowest, 0.97f) << kmh;  // leans a little, never tips
  }
}

TEST_P(EveryTruck, RollsOverWhenTurnedHardUphillAcrossASteepSlope) {
  const float degrees = 27.0f;  // a 51% grade
  const glm::quat tilt = engine::Euler(0.0f, 0.0f, degrees);
  DriveWorld w(drive::Slope(degrees), GetParam(), {tilt * glm::vec3(0.0f, 1.7f, -300.0f), tilt});
  w.Drive(1.0);
  // Across the slope at 30 km/h, held on course, it stays on its wheels ...
  for (int i = 0; i < 360; ++i) {
    const float v = w.vehicle->ForwardSpeed();
    w.Drive(drive::kFrame, Keys{std::clamp(w.Heading() * 0.1f, -1.0f, 1.0f), v < 30.0f ? 1.0f : 0.0f});
  }
  EXPECT_GT(glm::dot(w.Up(), tilt * glm::vec3(0.0f, 1.0f, 0.0f)), 0.97f);
  // ... until it is thrown uphill at full lock.
  bool rolled = false;
  w.Drive(4.0, Keys{-1, 1}, [&] { rolled = rolled || w.Up().y < 0.3f; });
  EXPECT_TRUE(rolled);
}

TEST(Driving, WheelCollidersReportPosesThatFollowTheBody) {
  DriveWorld w;
  w.Drive(1.0);
  const auto& wheels = w.vehicle->Wheels();
  ASSERT_EQ(wheels.size(), 4u);
  w.SpeedUpTo(20.0f);
  w.Drive(1.0, Keys{-1, 0.3f});  // a left turn
  const engine::Pose truck = w.truck->WorldPose();
  for (const vehicle::WheelCollider* wheel : wheels) {
    const engine::Pose pose = wheel->WorldPose();
    // The hub hangs below its mount by the spring's length, in the truck's axes.
    const glm::vec3 local = truck.Inverse().Apply(pose.position);
    const glm::vec3 mount = truck.Inverse().Apply(wheel->gameObject().Position());
    EXPECT_NEAR(local.x, mount.x, 1e-3f);
    EXPECT_NEAR(local.z, mount.z, 1e-3f);
    EXPECT_NEAR(mount.y - local.y, wheel->SuspensionLength(), 1e-3f);
    EXPECT_NEAR(pose.position.y, wheel->radius, 0.05f);  // on the ground
    EXPECT_TRUE(wheel->IsGrounded());
    EXPECT_NEAR(wheel->ContactPoint().y, 0.0f, 1e-3f);
    // Steered wheels point left, the others straight; the model sits on the pose.
    if (wheel->steer) {
      EXPECT_GT(wheel->SteerAngle(), 1.0f);
    } else {
      EXPECT_EQ(wheel->SteerAngle(), 0.0f);
    }
    ASSERT_NE(wheel->model, nullptr);
    EXPECT_LT(glm::length(wheel->model->Position() - pose.position), 1e-3f);
    EXPECT_NEAR(std::abs(glm::dot(wheel->model->Rotation(), pose.rotation)), 1.0f, 1e-4f);
  }
  // Rolling turns the wheel about its axle.
  const glm::quat spinBefore = glm::inverse(truck.rotation) * wheels[2]->WorldPose().rotation;
  w.Drive(0.1, Keys{0, 0.3f});
  const glm::quat spinAfter = glm::inverse(w.truck->Rotation()) * wheels[2]->WorldPose().rotation;
  EXPECT_LT(std::abs(glm::dot(spinBefore, spinAfter)), 0.9999f);
}

TEST(Driving, WheelModelsSitOnTheWheelsPoseHoweverTheyHang) {
  // As built (the model under a mount that is not turned on the truck), a
  // mount turned on the truck, and a model hung straight on the truck.
  enum class Hang { AsBuilt, TurnedMount, OnTruck };
  for (const Hang hang : {Hang::AsBuilt, Hang::TurnedMount, Hang::OnTruck}) {
    DriveWorld w;
    w.Drive(1.0);
    for (const vehicle::WheelCollider* wheel : w.vehicle->Wheels()) {
      ASSERT_NE(wheel->model, nullptr);
      if (hang == Hang::TurnedMount) {
        engine::Pose local = wheel->gameObject().LocalPose();
        local.rotation = engine::Euler(10.0f, 70.0f, -5.0f);
        wheel->gameObject().SetLocalPose(local);
      }
      if (hang == Hang::OnTruck) wheel->model->SetParent(w.truck);
    }
    w.SpeedUpTo(15.0f);
    w.Drive(0.5, Keys{-1, 0.3f});  // turning left: steered, spun and sprung
    for (const vehicle::WheelCollider* wheel : w.vehicle->Wheels()) {
      const engine::Pose pose = wheel->WorldPose();
      EXPECT_LT(glm::length(wheel->model->Position() - pose.position), 1e-3f) << static_cast<int>(hang);
      EXPECT_NEAR(std::abs(glm::dot(wheel->model->Rotation(), pose.rotation)), 1.0f, 1e-4f) << static_cast<int>(hang);
    }
  }
}

TEST(Driving, AutomaticResetSetsAStuckTruckUprightOnlyWhenOn) {
  struct Case {
    bool autoReset;
    bool wantUpright;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    DriveWorld w(drive::FlatGround, 0, {{0.0f, 1.5f, 0.0f}, engine::Euler(0.0f, 30.0f, 90.0f)});
    vehicle::Settings().autoReset = c.autoReset;
    w.Drive(2.0);
    ASSERT_LT(w.Up().y, 0.5f);  // lying on its side
    const float heading = w.Heading();
    w.Drive(w.vehicle->resetDelay + 1.5);
    EXPECT_EQ(w.Up().y > 0.99f, c.wantUpright) << c.autoReset;
    if (c.wantUpright) {
      EXPECT_NEAR(w.Heading(), heading, 1.0f);  // facing the way it lay
      EXPECT_LT(w.vehicle->Speed(), 1.0f);
    }
  }
}

TEST(Driving, AGamesOwnResetCheckReplacesThePackagesReset) {
  DriveWorld w(drive::FlatGround, 0, {{0.0f, 1.5f, 0.0f}, engine::Euler(0.0f, 0.0f, 90.0f)});
  vehicle::Settings().autoReset = true;
  float seen = 0.0f;
  w.vehicle->resetCheck = [&](float deltaTime) { seen += deltaTime; };
  w.Drive(w.vehicle->resetDelay + 2.0);
  EXPECT_LT(w.Up().y, 0.5f);
  EXPECT_NEAR(seen, w.vehicle->resetDelay + 2.0, 0.05);
}

}  // namespace
