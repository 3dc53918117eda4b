// Truck selection tests on the real menu scene: paging with wrap-around,
// the lock state of the truck on display, buying with coins, the per-truck
// ownership keys, picking a truck, and the display matching the gameplay
// scene's truck templates.
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "gameplay/game_manager.h"
#include "menus/turntable.h"
#include "scenes/trucks.h"
#include "tests/menus/menu_fixture.h"

namespace menus_test {
namespace {

using VehicleSelection = MenuFixture;

// Returns every active truck rather than the first, so comparing with a list of one catches both
// an empty stand and two trucks shown together.
std::vector<int> ShownTrucks(const MainMenuManager& menu) {
  std::vector<int> out;
  for (size_t i = 0; i < menu.vehicles.size(); ++i)
    if (menu.vehicles[i]->ActiveSelf()) out.push_back(static_cast<int>(i));
  return out;
}

TEST_F(VehicleSelection, NextAndPrevWrapRoundAndShowOneTruckAtATime) {
  MainMenuManager& menu = StartMenu();
  ASSERT_EQ(menu.vehicles.size(), 6u);
  const int clicks = Clicks();
  // Six steps forward go once round, from 5 back to 0, and the first step back crosses the same
  // seam from 0 to 5.
  const struct {
    bool next;
    int want;
  } steps[] = {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}, {true, 0}, {false, 5}, {false, 4}};
  for (const auto& step : steps) {
    step.next ? menu.NextVehicle() : menu.PrevVehicle();
    EXPECT_EQ(menu.vehicleIndex, step.want);
    EXPECT_EQ(ShownTrucks(menu), std::vector<int>{step.want});
  }
  EXPECT_EQ(Clicks(), clicks + 8);
}

TEST_F(VehicleSelection, WithOneTruckBothWaysStayOnItAndClick) {
  MainMenuManager& menu = StartMenu();
  // Both lists are cut together because a truck's price is looked up by its place. With one truck,
  // stepping either way has to land on 0 again, neither hiding the truck nor running past the
  // list.
  menu.vehicles.resize(1);
  menu.vehiclePrices.resize(1);
  const int clicks = Clicks();
  menu.NextVehicle();
  EXPECT_EQ(menu.vehicleIndex, 0);
  menu.PrevVehicle();
  EXPECT_EQ(menu.vehicleIndex, 0);
  EXPECT_TRUE(menu.vehicles[0]->ActiveSelf());
  EXPECT_EQ(Clicks(), clicks + 2);
}

TEST_F(VehicleSelection, ALockedTruckShowsItsPriceAndAnOwnedOneTheSelectButton) {
  MainMenuManager& menu = StartMenu();
  menu.NextVehicle();
  EXPECT_TRUE(menu.vehicleLockButton->ActiveSelf());
  EXPECT_FALSE(menu.vehicleSelectButton->ActiveSelf());
  EXPECT_EQ(menu.vehiclePrice->text, std::to_string(scenes::kTrucks[1].price));

  // Made owned elsewhere (a daily reward, say): owned the next time it shows.
  store().SetInt(keys::VehicleLock(2), 1);
  menu.NextVehicle();
  EXPECT_TRUE(menu.vehicleSelectButton->ActiveSelf());
  EXPECT_FALSE(menu.vehicleLockButton->ActiveSelf());
  EXPECT_EQ(menu.vehiclePrice->text, "");
}

TEST_F(VehicleSelection, BuyingTakesThePriceWhenTheBalanceReachesIt) {
  // The two cases sit on either side of the limit: a balance equal to the price buys and leaves 0,
  // one coin less is refused and stays whole.
  const int32_t price = scenes::kTrucks[1].price;
  struct Case {
    int32_t cash;
    bool bought;
  } cases[] = {{price, true}, {price - 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    store().SetInt(keys::TotalCash, c.cash);
    // Cleared for each case, since the first one buys truck 1 and the second needs it locked
    // again. Both values are stored before the menu starts.
    store().SetInt(keys::VehicleLock(1), 0);
    MainMenuManager& menu = StartMenu();
    menu.NextVehicle();
    const int clicks = Clicks();
    const int fanfares = Played("victory");

    menu.BuyVehicle();
    const int32_t balance = c.bought ? 0 : c.cash;
    EXPECT_EQ(store().GetInt(keys::TotalCash), balance);
    EXPECT_EQ(menu.totalCashHolder->text, std::to_string(balance));
    EXPECT_EQ(store().GetInt(keys::VehicleLock(1)), c.bought ? 1 : 0);
    EXPECT_EQ(menu.notEnoughMoneyPanel->ActiveSelf(), !c.bought);
    EXPECT_EQ(menu.vehicleSelectButton->ActiveSelf(), c.bought);
    EXPECT_EQ(menu.vehicleLockButton->ActiveSelf(), !c.bought);
    EXPECT_EQ(menu.vehiclePrice->text, c.bought ? "" : std::to_string(price));
    EXPECT_EQ(Played("victory"), fanfares + (c.bought ? 1 : 0));
    // Buying makes no button click; a purchase is heard through the fanfare alone, and a refusal
    // plays neither.
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_FALSE(store().HasKey(keys::SelectedVehicle));  // buying does not select
  }
}

TEST_F(VehicleSelection, TrucksOneAndTenHaveTheirOwnOwnershipKeys) {
  MainMenuManager& menu = StartMenu();
  // Eleven trucks on display for this test.
  while (menu.vehicles.size() < 11) {
    menu.vehicles.push_back(&e.CreateObject("ExtraTruck", menu.vehicleSelectionPanel));
    // The size is read after the truck was added, so place 10 gets 100 * 11 = 1100, the price
    // expected at the end.
    menu.vehiclePrices.push_back(100 * static_cast<int32_t>(menu.vehicles.size()));
  }
  // The keys are spelled out here instead of going through keys::VehicleLock, so the test pins the
  // names that really stand in the save store.
  store().SetInt("VehicleLock10", 1);
  menu.NextVehicle();  // truck 1
  EXPECT_TRUE(menu.vehicleLockButton->ActiveSelf());

  store().SetInt(keys::TotalCash, 1'000'000);
  menu.BuyVehicle();
  EXPECT_EQ(store().GetInt("VehicleLock1"), 1);
  EXPECT_EQ(store().GetInt("VehicleLock10"), 1);
  EXPECT_FALSE(store().HasKey("VehicleLock01"));

  // Truck 10 is locked again by hand, so it would show as owned only if truck 1's purchase were
  // read for it.
  store().SetInt("VehicleLock10", 0);
  // From truck 1, nine steps reach truck 10, the last of the eleven, without wrapping.
  for (int i = 0; i < 9; ++i) menu.NextVehicle();
  ASSERT_EQ(menu.vehicleIndex, 10);
  EXPECT_TRUE(menu.vehicleLockButton->ActiveSelf());  // truck 1's purchase did not own truck 10
  EXPECT_EQ(menu.vehiclePrice->text, "1100");
}

// A truck's place is its number in the save store: saves made before trucks
// were added still own the trucks they paid for.
TEST_F(VehicleSelection, TheFirstTrucksKeepTheirPlacesSoOldSavesOwnWhatTheyBought) {
  // The place becomes the number in the ownership key: a truck inserted before Ironhorn would take
  // over place 3 and with it the purchases stored there. Only these four are pinned, so new trucks
  // can be added behind them.
  const char* const before[] = {"Hauler", "Timberline", "Ridgeback", "Ironhorn"};
  for (size_t i = 0; i < std::size(before); ++i) EXPECT_STREQ(scenes::kTrucks[i].name, before[i]) << "truck " << i;
  for (size_t i = 1; i < scenes::kTrucks.size(); ++i)
    EXPECT_GT(scenes::kTrucks[i].price, scenes::kTrucks[i - 1].price) << "prices step up in the menu's order";
}

TEST_F(VehicleSelection, SelectStoresTheTruckAndGoesToTheLevelsAfterTwoSeconds) {
  store().SetInt(keys::VehicleLock(2), 1);
  MainMenuManager& menu = StartMenu();
  menu.GotoVehicleSelection();
  // Panels change after a two-second wait, so 2.1 seconds gets safely past it before the paging
  // starts.
  Run(2.1);
  menu.NextVehicle();
  menu.NextVehicle();
  const int clicks = Clicks();
  menu.VehicleSelect();
  EXPECT_EQ(store().GetInt(keys::SelectedVehicle), 2);
  EXPECT_FALSE(menu.vehicleSelectionPanel->ActiveSelf());
  EXPECT_TRUE(Shown(menu.loadingPanel));
  EXPECT_EQ(Clicks(), clicks + 1);
  // 1.9 seconds is just short of the wait and the next 0.2 brings it to 2.1, which brackets the
  // change at two seconds. The second click is heard somewhere in that time.
  Run(1.9);
  EXPECT_FALSE(menu.levelSelectionPanel->ActiveSelf());
  Run(0.2);
  EXPECT_TRUE(Shown(menu.levelSelectionPanel));
  EXPECT_FALSE(menu.mainMenuPanel->ActiveSelf());
  EXPECT_EQ(Clicks(), clicks + 2);
}

TEST_F(VehicleSelection, TheTrucksOnDisplayAreTheGameplayTemplatesInTheirOrder) {
  MainMenuManager& menu = StartMenu();
  menu.GotoVehicleSelection();
  Run(2.1);
  ASSERT_EQ(menu.vehicles.size(), scenes::kTrucks.size());
  // The shapes of each look, as (size, colour) pairs in building order.
  const auto shapesOf = [](const engine::GameObject& look) {
    std::vector<engine::MeshRenderer*> meshes;
    look.GetComponentsInChildren(meshes);
    std::vector<std::pair<glm::vec3, glm::vec4>> out;
    // Sizes and colours are copied out as values, because the menu's renderers cannot be counted
    // on once the gameplay scene is loaded further down.
    for (const auto* m : meshes) out.emplace_back(m->size, m->color);
    return out;
  };
  std::vector<std::vector<std::pair<glm::vec3, glm::vec4>>> shownBodies;
  for (size_t i = 0; i < menu.vehicles.size(); ++i) {
    const scenes::TruckDef& def = scenes::kTrucks[i];
    EXPECT_EQ(menu.vehiclePrices[i], def.price);
    engine::GameObject* model = menu.vehicles[i]->FindChild("Model");
    ASSERT_NE(model, nullptr);
    engine::GameObject* body = model->FindChild("Body");
    ASSERT_NE(body, nullptr);
    shownBodies.push_back(shapesOf(*body));
    EXPECT_EQ(menu.vehicles[i]->FindChild("VehicleName")->GetComponent<engine::UIText>()->text, def.name);
  }

  // A camera looks at the stand while the panel is open, and only then.
  engine::Camera* camera = menu.vehicleSelectionPanel->GetComponentInChildren<engine::Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->IsActiveAndEnabled());

  // The truck on display turns on its stand.
  engine::GameObject& model = *menu.vehicles[0]->FindChild("Model");
  const glm::quat before = model.LocalPose().rotation;
  Run(1.0);
  // The rotation from the old pose to the new one, as an angle in degrees. After one second it
  // equals the speed, give or take the frame steps that the 2 degrees allow for. The angle carries
  // no sign, so this fits a turntable with a positive speed below a full turn a second.
  const float turned = glm::degrees(glm::angle(model.LocalPose().rotation * glm::inverse(before)));
  EXPECT_NEAR(turned, model.GetComponent<menus::Turntable>()->degreesPerSecond, 2.0f);

  store().SetInt(keys::SelectedLevel, 0);
  // From here on the test uses only what it copied from the menu, not the menu's objects.
  e.LoadSceneNow("Gameplay");
  e.Frame(kFrame);
  ASSERT_NE(gameplay::GameManager::instance, nullptr);
  auto& templates = gameplay::GameManager::instance->playerVehicles;
  ASSERT_EQ(templates.size(), shownBodies.size());
  for (size_t i = 0; i < templates.size(); ++i) {
    // Compared exactly and in building order, so a part added, recoloured or moved in the sequence
    // on one side alone fails.
    EXPECT_EQ(shapesOf(*templates[i]->FindChild("Body")), shownBodies[i]) << i;
    // Two empty lists would also be equal, so each body must have at least one shape.
    EXPECT_FALSE(shownBodies[i].empty());
  }
}

}  // namespace
}  // namespace menus_test
