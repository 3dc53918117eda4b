// The fuel station on the real gameplay scene: one price of 2 coins per
// whole unit on every path, the balance never below 0, leaving mid-refill,
// a new price at each visit, other colliders coming in, the refill speed
// kept however many truck colliders stay inside, and a refill ending a dry
// spell.
#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>

#include "engine/box_collider.h"
#include "engine/particle_system.h"
#include "engine/ui_text.h"
#include "gameplay_run.h"
#include "vehicle/fuel_station.h"

namespace {

namespace keys = core::keys;
using vehicle::FuelStation;

class FuelStationRefill : public GameplayRun {
 protected:
  FuelStation& Station() {
    std::vector<FuelStation*> stations;
    gm().levelClone->GetComponentsInChildren(stations);
    return *stations.front();
  }
  // Drives in and waits for the refill button.
  void Enter() {
    PlaceTruck(Station().gameObject().Position());
    RunUntil([&] { return gm().refillButton->ActiveSelf(); }, 1.0);
    ASSERT_TRUE(gm().refillButton->ActiveSelf());
  }
  void Leave() {
    PlaceTruck(Station().gameObject().Position() + glm::vec3(0.0f, 0.0f, 30.0f));
    e.Frame(kFrame);
  }
  // Starts a refill with this balance and tank, and returns once it has ended.
  void Refill(int32_t coins, float tank, double limit = 20.0) {
    store().SetInt(keys::TotalCash, coins);
    Truck().fuelTank = tank;
    gm().FuellRefill();
    RunUntil([&] { return !gm().startRefill; }, limit);
  }
  bool RefuelLooping() { return source && source->IsPlaying() && source->loop && source->clip == "refuel"; }
  void ExpectTruckGivenBack() {
    EXPECT_FALSE(gm().startRefill);
    EXPECT_TRUE(Truck().canControl);
    EXPECT_FLOAT_EQ(Body().drag, 0.01f);
    EXPECT_FALSE(RefuelLooping());
    EXPECT_FALSE(gm().refillImage->Parent()->ActiveSelf());
  }
};

TEST_F(FuelStationRefill, WithNoCoinsNothingIsPouredOrChargedAndThePanelShows) {
  AddSoundService();
  Start(0);
  Enter();
  engine::LogCapture log;
  Refill(0, 40.0f, 1.0);
  EXPECT_NEAR(Truck().fuelTank, 40.0f, 0.01f);
  EXPECT_EQ(store().GetInt(keys::TotalCash), 0);
  EXPECT_TRUE(log.Contains("No More cash!"));
  EXPECT_TRUE(gm().notEnoughMoneyToRefill->ActiveSelf());
  EXPECT_FALSE(gm().refillButton->ActiveSelf());
  EXPECT_EQ(Played("popup"), 1);
  ExpectTruckGivenBack();
}

TEST_F(FuelStationRefill, AFullRefillChargesTwoCoinsPerWholeUnitAndSaysSo) {
  AddSoundService();
  Start(0);
  Enter();
  Refill(1000, 40.0f);
  FuelStation& station = Station();
  EXPECT_GE(Truck().fuelTank, 99.0f);
  EXPECT_LT(Truck().fuelTank, 99.0f + 10.0f / 60.0f + 1e-3f);  // ended on the first step that reached 99
  const int32_t charged = 1000 - store().GetInt(keys::TotalCash);
  EXPECT_EQ(charged, 2 * static_cast<int32_t>(std::floor(station.cost + 1e-4f)));
  EXPECT_GE(charged, 118);  // 59 units at least
  EXPECT_TRUE(gm().container->ActiveSelf());
  EXPECT_EQ(gm().popupHeading->text, "Fuel");
  EXPECT_EQ(gm().popupMessage->text, fmt::format("Fuel Cost {}$ Has Been Deducted", charged));
  EXPECT_TRUE(gm().coinsFalling->IsPlaying());
  EXPECT_EQ(Played("gas"), 1);
  EXPECT_EQ(Played("coins_falling"), 1);
  EXPECT_FALSE(gm().notEnoughMoneyToRefill->ActiveSelf());
  ExpectTruckGivenBack();
}

TEST_F(FuelStationRefill, RunningOutOfCoinsStopsBeforeTheBalanceWouldGoBelowZero) {
  struct Case {
    int32_t coins, left;
    float units;  // fuel poured
  } cases[] = {{60, 0, 30.0f}, {61, 1, 30.0f}, {1, 1, 0.0f}};
  for (const Case& c : cases) {
    Start(0);
    Enter();
    Refill(c.coins, 40.0f);
    EXPECT_EQ(store().GetInt(keys::TotalCash), c.left) << c.coins;
    EXPECT_NEAR(Station().cost, c.units, 0.2f) << c.coins;
    EXPECT_TRUE(gm().notEnoughMoneyToRefill->ActiveSelf());
    ExpectTruckGivenBack();
  }
}

TEST_F(FuelStationRefill, LeavingMidRefillChargesWhatWasPouredAndGivesTheTruckBack) {
  AddSoundService();
  Start(0);
  Enter();
  store().SetInt(keys::TotalCash, 500);
  Truck().fuelTank = 10.0f;
  gm().FuellRefill();
  Run(2.0);
  ASSERT_TRUE(gm().startRefill);
  EXPECT_TRUE(RefuelLooping());
  EXPECT_FLOAT_EQ(Body().drag, 6.0f);
  EXPECT_FALSE(Truck().canControl);
  const float poured = Station().cost;
  Leave();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 500 - FuelStation::PriceOf(poured));
  EXPECT_GE(FuelStation::PriceOf(poured), 6);
  EXPECT_FALSE(gm().refillButton->ActiveSelf());
  EXPECT_FALSE(gm().notEnoughMoneyToRefill->ActiveSelf());
  ExpectTruckGivenBack();

  // Coming back prices the next refill from nothing.
  Enter();
  EXPECT_EQ(Station().cost, 0.0f);
  store().SetInt(keys::TotalCash, 500);
  gm().FuellRefill();
  Run(1.0);
  Leave();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 500 - FuelStation::PriceOf(Station().cost));
  EXPECT_LE(FuelStation::PriceOf(Station().cost), 2 * 10);  // one second's fuel, not both visits'
}

TEST_F(FuelStationRefill, AnotherColliderComingInMidRefillKeepsWhatIsOwed) {
  Start(0);
  Enter();
  store().SetInt(keys::TotalCash, 1000);
  Truck().fuelTank = 40.0f;
  gm().FuellRefill();
  Run(2.0);
  auto& crate = e.CreateObject("Crate");
  crate.AddComponent<engine::RigidBody>();
  crate.AddComponent<engine::BoxCollider>();
  crate.SetPosition(Station().gameObject().Position() + glm::vec3(3.0f, 1.0f, 3.0f));
  RunUntil([&] { return !gm().startRefill; }, 20.0);
  const int32_t charged = 1000 - store().GetInt(keys::TotalCash);
  EXPECT_GE(charged, 118);  // all 59 units, not just those after the crate came in
}

TEST_F(FuelStationRefill, PoursAtItsSpeedHoweverManyTruckCollidersStayInside) {
  Start(0);
  Enter();
  store().SetInt(keys::TotalCash, 1000);
  Truck().fuelTank = 20.0f;
  gm().FuellRefill();
  Run(1.0);
  EXPECT_NEAR(Station().cost, Station().refillSpeed * 1.0f, 0.5f);
}

TEST_F(FuelStationRefill, ARefillOnADryTankEndsTheDrySpell) {
  AddSoundService();
  Start(0);
  Enter();
  Truck().fuelTank = 0.0f;
  Run(1.0);
  ASSERT_TRUE(gm().RewardedFuelPanel->ActiveSelf());
  ASSERT_EQ(Truck().fuelInput, 0.0f);
  Run(30.0);
  store().SetInt(keys::TotalCash, 1000);
  gm().FuellRefill();
  Run(kFrame * 2);
  EXPECT_EQ(Truck().fuelInput, 1.0f);
  EXPECT_TRUE(Truck().EngineRunning());
  EXPECT_FALSE(gm().RewardedFuelPanel->ActiveSelf());
  RunUntil([&] { return !gm().startRefill; }, 20.0);
  Run(10.0);  // well past the dry spell's 35 s and 40 s
  EXPECT_EQ(Played("loss"), 0);
  EXPECT_FALSE(gm().failPanel->ActiveSelf());
  EXPECT_TRUE(gm().canFail);
}

TEST(FuelStationPrice, TwoCoinsPerWholeUnit) {
  const std::pair<float, int32_t> cases[] = {{0.0f, 0}, {0.99f, 0}, {1.0f, 2}, {29.99999f, 60}, {59.2f, 118}, {-3.0f, 0}};
  for (const auto& [units, price] : cases) EXPECT_EQ(FuelStation::PriceOf(units), price) << units;
}

}  // namespace
