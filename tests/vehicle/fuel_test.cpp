// The fuel step: the formula with its clamps, and the truck running it
// once per physics step, emptying, calling the game's hook every step
// while dry, and doing nothing with consumption switched off.
#include <gtest/gtest.h>

#include "drive_world.h"
#include "engine/physics_world.h"

namespace {

using drive::DriveWorld;
using vehicle::FuelAfterStep;

TEST(Fuel, EachStepBurnsRpmOverTenThousandTimesRateTimesStepWithinTheTank) {
  struct Case {
    float tank, capacity, rpm, rate, step, want;
  } cases[] = {
      {100.0f, 100.0f, 800.0f, 1.0f, 1.0f / 60.0f, 100.0f - 0.08f / 60.0f},
      {50.0f, 100.0f, 2500.0f, 1.95f, 1.0f / 60.0f, 50.0f - 0.4875f / 60.0f},
      {50.0f, 100.0f, 2000.0f, 2.0f, 0.5f, 49.8f},
      {50.0f, 100.0f, 0.0f, 5.0f, 1.0f, 50.0f},          // engine stopped
      {0.01f, 100.0f, 2000.0f, 1.0f, 1.0f, 0.0f},        // never below empty
      {0.0f, 100.0f, 800.0f, 1.0f, 1.0f / 60.0f, 0.0f},
      {99.99f, 100.0f, 1000.0f, -10.0f, 1.0f, 100.0f},   // never above the capacity
      {120.0f, 100.0f, 0.0f, 1.0f, 1.0f / 60.0f, 100.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(FuelAfterStep(c.tank, c.capacity, c.rpm, c.rate, c.step), c.want, 1e-5f)
        << c.tank << " " << c.rpm << " " << c.rate << " " << c.step;
}

TEST(Fuel, AnIdlingTruckBurnsAtIdleRpmOncePerPhysicsStep) {
  DriveWorld w;
  w.Drive(1.0);
  w.vehicle->fuelConsumptionRate = 2.0f;
  w.vehicle->fuelTank = 60.0f;
  w.Drive(3.0);
  EXPECT_NEAR(w.vehicle->EngineRPM(), 800.0f, 0.5f);
  EXPECT_NEAR(w.vehicle->fuelTank, 60.0f - 800.0f / 10000.0f * 2.0f * 3.0f, 1e-3f);

  w.vehicle->useFuelConsumption = false;
  w.Drive(1.0);
  EXPECT_NEAR(w.vehicle->fuelTank, 60.0f - 0.48f, 1e-3f);
}

TEST(Fuel, ADryTankCutsTheDriveAndCallsTheHookEveryStepUntilRefilled) {
  DriveWorld w;
  w.Drive(1.0);
  int calls = 0;
  w.vehicle->onTankEmpty = [&] { ++calls; };
  w.vehicle->fuelTank = 0.0005f;
  w.vehicle->fuelConsumptionRate = 1.0f;
  const uint64_t steps = w.e.physics().StepCount();
  w.Drive(1.0, drive::Keys{0, 1});
  EXPECT_EQ(w.vehicle->fuelTank, 0.0f);
  EXPECT_EQ(w.vehicle->fuelInput, 0.0f);
  EXPECT_EQ(static_cast<uint64_t>(calls), w.e.physics().StepCount() - steps);  // it ran dry on the first step
  EXPECT_LT(w.vehicle->Speed(), 1.0f);

  // The game's refill puts fuel in and the fuel input back.
  w.vehicle->fuelTank = 50.0f;
  w.vehicle->fuelInput = 1.0f;
  calls = 0;
  w.Drive(2.0, drive::Keys{0, 1});
  EXPECT_EQ(calls, 0);
  EXPECT_GT(w.vehicle->ForwardSpeed(), 5.0f);
}

TEST(Fuel, WithConsumptionOffAnEmptyTankIsLeftAlone) {
  DriveWorld w;
  int calls = 0;
  w.vehicle->onTankEmpty = [&] { ++calls; };
  w.vehicle->useFuelConsumption = false;
  w.vehicle->fuelTank = 0.0f;
  w.Drive(1.0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(w.vehicle->fuelInput, 1.0f);
}

}  // namespace
