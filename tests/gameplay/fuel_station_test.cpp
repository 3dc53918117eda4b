// The fuel station on the real gameplay scene: one price of 2 coins per
// whole unit on every path, the balance never below 0, leaving mid-refill,
// a new price at each visit, other colliders coming in, the refill speed
// kept however many truck colliders stay inside, and a refill ending a dry
// spell.
#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>

#include "engine/box_collider.h"
#include "engine/mesh_renderer.h"
#include "engine/physics_world.h"
#include "engine/terrain.h"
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
  // One price rule for stopping and charging: a step is poured while the
  // coins pay for the whole units it reaches; the unit in progress is free.
  struct Case {
    int32_t coins;
    float tank;    // at the start
    int32_t left;  // coins afterwards
    bool full;     // the refill ended at a full tank, else for want of coins
    double units;  // fuel poured when it ran out of coins
  } cases[] = {
      {60, 40.0f, 0, false, 30.0 + 5.0 / 6.0},  {61, 40.0f, 1, false, 30.0 + 5.0 / 6.0},
      {1, 40.0f, 1, false, 5.0 / 6.0},
      {116, 40.0f, 0, false, 58.0 + 5.0 / 6.0},  // not a unit short, nor 2 coins left over
      {170, 1.0f, 0, false, 85.0 + 5.0 / 6.0},   // all 85 units paid for, none given away
      {118, 40.0f, 0, true, 0.0},                 // exactly the price of the full tank: filled
      {196, 1.0f, 0, true, 0.0},
  };
  for (const Case& c : cases) {
    Start(0);
    Enter();
    engine::LogCapture log;
    Refill(c.coins, c.tank);
    EXPECT_EQ(store().GetInt(keys::TotalCash), c.left) << c.coins;
    if (!c.full) {
      EXPECT_NEAR(Station().cost, c.units, 1e-6) << c.coins;
      EXPECT_LT(Truck().fuelTank, 99.0f) << c.coins;
      EXPECT_TRUE(log.Contains("No More cash!")) << c.coins;
      EXPECT_TRUE(gm().notEnoughMoneyToRefill->ActiveSelf()) << c.coins;
      EXPECT_FALSE(gm().container->ActiveSelf()) << c.coins;
    } else {
      EXPECT_GE(Truck().fuelTank, 99.0f) << c.coins;
      EXPECT_FALSE(log.Contains("No More cash!")) << c.coins;
      EXPECT_FALSE(gm().notEnoughMoneyToRefill->ActiveSelf()) << c.coins;
      EXPECT_EQ(gm().popupMessage->text, fmt::format("Fuel Cost {}$ Has Been Deducted", c.coins)) << c.coins;
    }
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
  const double poured = Station().cost;
  Leave();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 500 - FuelStation::PriceOf(poured));
  EXPECT_GE(FuelStation::PriceOf(poured), 6);
  EXPECT_FALSE(gm().refillButton->ActiveSelf());
  EXPECT_FALSE(gm().notEnoughMoneyToRefill->ActiveSelf());
  ExpectTruckGivenBack();

  // Coming back prices the next refill from nothing.
  Enter();
  EXPECT_EQ(Station().cost, 0.0);
  store().SetInt(keys::TotalCash, 500);
  gm().FuellRefill();
  Run(1.0);
  Leave();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 500 - FuelStation::PriceOf(Station().cost));
  EXPECT_LE(FuelStation::PriceOf(Station().cost), 2 * 10);  // one second's fuel, not both visits'
}

TEST_F(FuelStationRefill, ARefillUnderWayWhenTheLevelEndsStopsAndChargesWhatWasPoured) {
  AddSoundService();
  Start(0);
  Enter();
  store().SetInt(keys::TotalCash, 500);
  Truck().fuelTank = 10.0f;
  gm().FuellRefill();
  Run(1.0);
  ASSERT_TRUE(gm().startRefill);
  gm().LevelFail();
  Run(kFrame * 2);
  const double poured = Station().cost;
  const float tank = Truck().fuelTank;
  EXPECT_FALSE(gm().startRefill);
  EXPECT_EQ(store().GetInt(keys::TotalCash), 500 - FuelStation::PriceOf(poured));
  EXPECT_FALSE(RefuelLooping());
  EXPECT_FALSE(gm().refillImage->Parent()->ActiveSelf());
  EXPECT_FALSE(Truck().canControl);  // the ended run does not give the truck back
  Run(6.0);
  EXPECT_LE(Truck().fuelTank, tank);  // nothing more poured
  EXPECT_FALSE(gm().container->ActiveSelf());  // no fuel bill over the failed panel
  EXPECT_TRUE(gm().failPanel->ActiveSelf());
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

TEST_F(FuelStationRefill, ThePaintedBayIsTheRefillVolumeAndThePumpAndPostsAreSolid) {
  Start(0);
  engine::GameObject& station = Station().gameObject();
  const auto* volume = station.GetComponent<engine::BoxCollider>();
  ASSERT_TRUE(volume && volume->isTrigger);
  // The paint covers exactly the volume's footprint.
  const auto* bay = station.FindChild("RefillBay");
  ASSERT_NE(bay, nullptr);
  const auto* paint = bay->GetComponent<engine::MeshRenderer>();
  EXPECT_NEAR(paint->size.x, volume->size.x, 1e-3f);
  EXPECT_NEAR(paint->size.z, volume->size.z, 1e-3f);
  EXPECT_LT(paint->center.y + paint->size.y, 0.2f);  // on the ground

  // A truck running into the pump or a canopy post is stopped by it.
  const engine::Pose pose = station.WorldPose();
  const glm::vec3 across = pose.rotation * glm::vec3(1.0f, 0.0f, 0.0f), up{0.0f, 1.0f, 0.0f};
  engine::RaycastHit hit;
  ASSERT_TRUE(e.physics().Raycast(pose.position + up, pose.position + up + across * 20.0f, hit, &Body()));
  EXPECT_EQ(hit.collider->gameObject().name, "Pump");
  int posts = 0;
  float roof = 0.0f;
  for (engine::GameObject* part : station.Children()) {
    if (part->name == "Canopy") roof = part->LocalPose().position.y;
    if (part->name != "CanopyPost") continue;
    ++posts;
    const auto* solid = part->GetComponent<engine::BoxCollider>();
    ASSERT_TRUE(solid && !solid->isTrigger);
    const auto* look = part->GetComponent<engine::MeshRenderer>();
    EXPECT_NEAR(look->center.y + look->size.y * 0.5f, 5.0f, 1e-3f);  // up to the roof
  }
  EXPECT_GE(posts, 2);
  EXPECT_NEAR(roof, 5.0f, 1e-3f);
  // A sign, lit and high, to find it by.
  const engine::GameObject* sign = station.FindChild("StationSign");
  ASSERT_NE(sign, nullptr);
  std::vector<engine::MeshRenderer*> looks;
  sign->GetComponentsInChildren(looks);
  EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [](const engine::MeshRenderer* m) { return m->glow && m->center.y > 5.0f; }));
}

// Every level's stations lie on their ground, sloping roads or not: the
// bay's plane meets the ground at its middle, edges and corners, and no
// part stands in the air.
TEST_F(FuelStationRefill, EveryLevelsStationsLieOnTheirGround) {
  for (int level = 0; level < scenes::kLevelCount; ++level) {
    Start(level);
    const auto* terrain = gm().levelClone->GetComponentInChildren<engine::Terrain>();
    ASSERT_NE(terrain, nullptr);
    std::vector<FuelStation*> stations;
    gm().levelClone->GetComponentsInChildren(stations);
    for (size_t k = 0; k < stations.size(); ++k) {
      SCOPED_TRACE(fmt::format("level {} station {}", level + 1, k + 1));
      const engine::GameObject& station = stations[k]->gameObject();
      const auto off = [&](glm::vec3 p) { return p.y - terrain->WorldHeightAt(p.x, p.z); };  // above its ground
      for (float x : {-4.0f, 0.0f, 4.0f})
        for (float z : {-5.0f, 0.0f, 5.0f}) EXPECT_NEAR(off(station.WorldPose().Apply({x, 0.0f, z})), 0.0f, 0.1f) << x << ", " << z;
      for (const char* part : {"Pump", "CanopyPost", "StationSign"})
        EXPECT_LT(off(station.FindChild(part)->Position()), 0.3f) << part;
    }
  }
}

TEST(FuelStationPrice, TwoCoinsPerWholeUnit) {
  // A sum of 1/6-unit steps that reaches a whole unit counts it, whatever the last bit says.
  double sixths = 0.0;
  for (int i = 0; i < 6 * 58; ++i) sixths += 10.0 / 60.0;
  const std::pair<double, int32_t> cases[] = {{0.0, 0},    {0.99, 0},    {1.0, 2},    {29.99999, 60}, {59.2, 118},
                                              {-3.0, 0},   {sixths, 116}, {58.0 - 1e-3, 114}};
  for (const auto& [units, price] : cases) EXPECT_EQ(FuelStation::PriceOf(units), price) << units;
}

}  // namespace
