// The menu scene: the coin balance, the main, level-selection and
// truck-selection panels (the truck on display turns on a stand), the
// settings panel, the exit confirmation, the not-enough-money notice, the
// rewarded-ad overlays, the two reward calendars, the rating prompt and the
// loading screen, all wired to the menu controller. Buttons carry the name of the operation they call or of the
// controller field they are.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "ads/ads_inapp_manager.h"
#include "ads/loading_ad_panel.h"
#include "ads/no_ad_panel.h"
#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/settings_store.h"
#include "menus/developer_switches.h"
#include "engine/camera.h"
#include "menus/lock_shade.h"
#include "menus/main_menu_manager.h"
#include "menus/turntable.h"
#include "promo/cross_promotion_reloaded.h"
#include "promo/interstitial_on_enable.h"
#include "scenes/pause_settings.h"
#include "scenes/level_file.h"
#include "scenes/levels.h"
#include "scenes/rate_prompt.h"
#include "scenes/reward_calendars.h"
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"
#include "scenes/services.h"
#include "scenes/trucks.h"
#include "scenes/ui_factory.h"

namespace scenes {
namespace {

using engine::Engine;
using engine::GameObject;
using menus::MainMenuManager;

constexpr glm::vec4 kBackdrop{0.1f, 0.16f, 0.22f, 1.0f};
constexpr glm::vec4 kOverYard{0.04f, 0.06f, 0.09f, 0.3f};  // the main menu over the yard: dimmed, not hidden
constexpr glm::vec4 kBarBack{1.0f, 1.0f, 1.0f, 0.15f};
constexpr glm::vec4 kBarFill{0.98f, 0.66f, 0.12f, 1.0f};
constexpr glm::vec4 kOverlay{0.07f, 0.09f, 0.12f, 0.95f};  // the loading-ad and no-ad screens
constexpr glm::vec4 kBar{0.05f, 0.07f, 0.1f, 0.85f};
constexpr glm::vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};
constexpr glm::vec4 kLevelColor{0.95f, 0.62f, 0.1f, 1.0f};
constexpr glm::vec4 kNewestLevelColor{0.3f, 0.85f, 0.35f, 1.0f};
constexpr glm::vec4 kShade{0.15f, 0.15f, 0.15f, 0.7f};
constexpr glm::vec4 kCoin{0.98f, 0.8f, 0.15f, 1.0f};

constexpr float kStandHeight = 0.3f;

// A panel over the others: the screen dimmed behind a box of `size` in
// the middle. Returns the box.
GameObject& Dialog(Engine& e, const char* name, GameObject& canvas, glm::vec2 size, GameObject*& field) {
  field = &ui::FullPanel(e, name, canvas, ui::kDialogDim);
  return ui::Panel(e, fmt::format("{}Box", name), *field, {{0.5f, 0.5f}, {0, 0}, size}, ui::kDialogBox, true);
}

engine::UIButton& Button(Engine& e, const char* name, GameObject& parent, glm::vec2 anchor, const char* label,
                         std::function<void()> onClick, glm::vec2 size = {260, 64}) {
  return ui::Button(e, name, parent, {anchor, {0, 0}, size}, label, std::move(onClick));
}

// Truck `index` on display: its name plate and the gameplay truck's own
// look, turning slowly on the stand.
// Its figures as bars, each a share of the best of all the trucks.
void FigureBars(Engine& e, GameObject& truck, const TruckDef& def) {
  const auto figures = [](const TruckDef& d) {
    const TruckFigures f = FiguresOf(d);
    return std::array<float, 4>{f.topSpeed, f.pullingPower, f.grip, f.load};
  };
  std::array<float, 4> best{};
  for (const TruckDef& other : kTrucks)
    for (size_t i = 0; i < best.size(); ++i) best[i] = std::max(best[i], figures(other)[i]);
  const std::array<float, 4> mine = figures(def);
  constexpr const char* kLabels[] = {"Top speed", "Pulling power", "Grip", "Load"};
  auto& box = ui::Panel(e, "VehicleFigures", truck, {{0.74f, 0.56f}, {0, 0}, {310, 230}}, kBar, true);
  for (size_t i = 0; i < mine.size(); ++i) {
    const float y = 80.0f - 52.0f * static_cast<float>(i);
    auto& label = ui::Text(e, "FigureLabel", box, {{0.5f, 0.5f}, {0, y + 12.0f}, {270, 26}}, kLabels[i], 20.0f);
    label.align = engine::UIText::Align::Left;
    ui::Image(e, "FigureBar", box, {{0.5f, 0.5f}, {0, y - 12.0f}, {270, 14}}, kBarBack);
    auto& fill = ui::Image(e, "FigureFill", box, {{0.5f, 0.5f}, {0, y - 12.0f}, {270, 14}}, kBarFill);
    fill.fillAmount = best[i] > 0.0f ? std::clamp(mine[i] / best[i], 0.05f, 1.0f) : 0.0f;
  }
}

GameObject& DisplayTruck(Engine& e, GameObject& panel, const TruckDef& def, int index) {
  auto& truck = e.CreateObject(fmt::format("Vehicle{}", index), &panel);
  ui::Text(e, "VehicleName", truck, {{0.5f, 0.86f}, {0, 0}, {600, 60}}, def.name, 44.0f);
  FigureBars(e, truck, def);

  auto& model = e.CreateObject("Model", &truck);
  model.SetLocalPosition({0.0f, kStandHeight, 0.0f});
  model.AddComponent<menus::Turntable>().degreesPerSecond = 30.0f;

  BuildTruckLook(e, model, def);  // the very look the truck has in a level

  truck.SetActive(false);
  return truck;
}

void BuildMainPanel(Engine& e, GameObject& canvas, MainMenuManager& menu) {
  auto& panel = ui::FullPanel(e, "mainMenuPanel", canvas, kOverYard);
  menu.mainMenuPanel = &panel;
  panel.AddComponent<promo::InterstitialOnEnable>();  // the promotion icon while the panel is open
  ui::Text(e, "Title", panel, {{0.5f, 0.8f}, {0, 0}, {800, 110}}, "HAULWAY", 96.0f);
  Button(e, "GotoVehicleSelection", panel, {0.5f, 0.56f}, "Play", [&menu] { menu.GotoVehicleSelection(); }, {320, 80});
  Button(e, "GotoLevelSelection", panel, {0.5f, 0.44f}, "Levels", [&menu] { menu.GotoLevelSelection(); });
  Button(e, "GotoSettings", panel, {0.5f, 0.34f}, "Settings", [&menu] { menu.GotoSettings(); });
  Button(e, "OpenExit", panel, {0.5f, 0.24f}, "Exit", [&menu] { menu.OpenExit(); });
  Button(e, "ShowRewardedAd", panel, {0.14f, 0.56f}, "+200 coins", [&menu] { menu.ShowRewardedAd(); }, {240, 64});
  Button(e, "CoinsRewardedAd", panel, {0.14f, 0.46f}, "Free coins", [&menu] { menu.CoinsRewardedAd(); }, {240, 64});
  Button(e, "PrivacyPolicy", panel, {0.3f, 0.07f}, "Privacy", [&menu] { menu.PrivacyPolicy(); }, {220, 56});
  Button(e, "RateUs", panel, {0.5f, 0.07f}, "Rate us", [&menu] { menu.RateUs(); }, {220, 56});
  Button(e, "MoreGames", panel, {0.7f, 0.07f}, "More games", [&menu] { menu.MoreGames(); }, {220, 56});
}

void BuildLevelPanel(Engine& e, GameObject& canvas, MainMenuManager& menu) {
  auto& panel = ui::FullPanel(e, "levelSelectionPanel", canvas, kBackdrop);
  menu.levelSelectionPanel = &panel;
  menu.currentUnlockedColor = kNewestLevelColor;
  ui::Text(e, "Heading", panel, {{0.5f, 0.9f}, {0, 0}, {600, 60}}, "Select Level", 44.0f);
  const std::vector<LevelFile>& files = Levels();
  for (int i = 0; i < kLevelCount; ++i) {
    const int col = i % 5, row = i / 5;
    const ui::Place place{{0.5f, 0.72f}, {(col - 2) * 190.0f, -row * 120.0f}, {160, 96}};
    auto& button = ui::Button(e, fmt::format("Level{}", i), panel, place, std::to_string(i + 1),
                              [&menu, i] { menu.LevelSelect(i); });
    GameObject& level = button.gameObject();
    level.GetComponent<engine::UIRect>()->color = kClear;  // the image below carries the colour and the tint
    level.AddComponent<engine::UIImage>().color = kLevelColor;
    // The number at the top, the level's name and the length of its road under it.
    if (auto* number = level.FindChild(fmt::format("Level{}Label", i))) {
      auto* rect = number->GetComponent<engine::UIRect>();
      rect->offset = {0.0f, 26.0f};
      rect->size = {place.size.x, 40.0f};
    }
    const LevelFile& file = files[static_cast<size_t>(i)];
    ui::Text(e, "levelName", level, {{0.5f, 0.5f}, {0.0f, -6.0f}, {place.size.x - 6.0f, 26.0f}}, file.name, 15.0f);
    ui::Text(e, "levelLength", level, {{0.5f, 0.5f}, {0.0f, -30.0f}, {place.size.x - 8.0f, 24.0f}},
             fmt::format("{:.1f} km", file.road->Length() / 1000.0f), 16.0f);
    auto& shade = ui::Image(e, "Lock", level, {{0.5f, 0.5f}, {0, 0}, place.size}, kShade);
    // A mark on the shade, so a locked tile reads as locked and not only as dim (it hides the length).
    auto& lockMark = ui::Panel(e, "LockMark", shade.gameObject(), {{0.5f, 0.5f}, {0.0f, -30.0f}, {104, 26}},
                               {0.08f, 0.08f, 0.1f, 0.95f}, true);
    ui::Text(e, "LockMarkText", lockMark, {{0.5f, 0.5f}, {0, 0}, {104, 26}}, "LOCKED", 17.0f);
    auto& lockLook = level.AddComponent<menus::LockShade>();
    lockLook.button = &button;
    lockLook.shade = &shade.gameObject();
    menu.levels.push_back(&level);
  }
  Button(e, "GotoMainMenu", panel, {0.1f, 0.08f}, "Back", [&menu] { menu.GotoMainMenu(); }, {200, 60});
}

void BuildVehiclePanel(Engine& e, GameObject& canvas, MainMenuManager& menu) {
  // No rectangle of its own, so the truck on its stand shows through
  // between the bars.
  auto& panel = e.CreateObject("vehicleSelectionPanel", &canvas);
  panel.SetActive(false);
  menu.vehicleSelectionPanel = &panel;
  ui::Panel(e, "TopBar", panel, {{0.5f, 1.0f}, {0, -50}, {1280, 100}}, kBar, true);
  ui::Panel(e, "BottomBar", panel, {{0.5f, 0.0f}, {0, 80}, {1280, 160}}, kBar, true);

  auto& stand = e.CreateObject("VehicleStand", &panel);
  stand.SetLocalPose({{0.0f, kStandHeight * 0.5f, 0.0f}, engine::Euler(0.0f, 0.0f, 90.0f)});  // axis upright
  auto& disc = stand.AddComponent<engine::MeshRenderer>();
  disc.shape = engine::MeshRenderer::Shape::Cylinder;
  disc.size = {kStandHeight, 10.0f, 10.0f};
  disc.color = {0.35f, 0.37f, 0.4f, 1.0f};

  // A concrete pad round the stand, in the yard.
  auto& floor = e.CreateObject("ShowroomFloor", &panel);
  floor.SetLocalPosition({0.0f, -0.03f, 0.0f});
  auto& floorMesh = floor.AddComponent<engine::MeshRenderer>();
  floorMesh.size = {13.0f, 0.1f, 13.0f};
  floorMesh.color = {0.22f, 0.24f, 0.27f, 1.0f};

  // The camera shows the stand only while this panel is open; it looks
  // along its +Z, from the front left and a little above.
  auto& eye = e.CreateObject("ShowroomCamera", &panel);
  const glm::vec3 from{9.0f, 4.0f, 11.0f}, at{0.0f, 1.5f, 0.0f};
  eye.SetLocalPose({from, glm::quatLookAt(glm::normalize(from - at), glm::vec3(0.0f, 1.0f, 0.0f))});
  auto& camera = eye.AddComponent<engine::Camera>();
  camera.fieldOfView = 40.0f;
  // The yard's daylight (the camera's own defaults are the meadow's).
  camera.fogStart = 80.0f;
  camera.fogEnd = 320.0f;
  camera.farClip = 320.0f;

  for (int i = 0; i < static_cast<int>(kTrucks.size()); ++i) {
    menu.vehicles.push_back(&DisplayTruck(e, panel, kTrucks[i], i));
    menu.vehiclePrices.push_back(kTrucks[i].price);
  }

  Button(e, "PrevVehicle", panel, {0.08f, 0.5f}, "<", [&menu] { menu.PrevVehicle(); }, {110, 110});
  Button(e, "NextVehicle", panel, {0.92f, 0.5f}, ">", [&menu] { menu.NextVehicle(); }, {110, 110});
  auto& price = ui::Text(e, "vehiclePrice", panel, {{0.5f, 0.17f}, {0, 0}, {300, 44}}, "", 36.0f);
  price.color = kCoin;
  menu.vehiclePrice = &price;
  menu.vehicleLockButton =
      &Button(e, "vehicleLockButton", panel, {0.5f, 0.07f}, "Buy", [&menu] { menu.BuyVehicle(); }).gameObject();
  menu.vehicleSelectButton =
      &Button(e, "vehicleSelectButton", panel, {0.5f, 0.07f}, "Select", [&menu] { menu.VehicleSelect(); }).gameObject();
  Button(e, "GotoMainMenu", panel, {0.1f, 0.93f}, "Back", [&menu] { menu.GotoMainMenu(); }, {200, 60});
}

void BuildCoinBar(Engine& e, GameObject& canvas, MainMenuManager& menu) {
  auto& bar = ui::Panel(e, "CoinBar", canvas, {{0.87f, 0.93f}, {0, 0}, {260, 64}}, kBar, true);
  ui::Image(e, "CoinIcon", bar, {{0.15f, 0.5f}, {0, 0}, {40, 40}}, kCoin);
  auto& cash = ui::Text(e, "totalCashHolder", bar, {{0.6f, 0.5f}, {0, 0}, {180, 50}}, "0", 34.0f);
  cash.align = engine::UIText::Align::Right;
  menu.totalCashHolder = &cash;
}

void BuildSettingsPanel(Engine& e, GameObject& canvas, MainMenuManager& menu, engine::AudioSource& music) {
  auto& box = Dialog(e, "settingsPanel", canvas, {1200, 600}, menu.settingsPanel);
  ui::Text(e, "SettingsHeading", box, {{0.5f, 0.93f}, {0, 0}, {500, 56}}, "Settings", 40.0f);
  AddPauseSettings(e, *menu.settingsPanel, {{0.5f, 0.5f}, {0, 0}, {560, 400}}, &music);
  // Beside the controls: the publisher's links of the ad manager (the
  // account's privacy page and other games, the platform's rating page),
  // and the banner shown or hidden. The menu's own fixed links stay on it.
  const auto adLink = [&menu](void (ads::AdsInappManager::*call)()) {
    return [&menu, call] {
      menu.ButtonClick();
      if (ads::AdsInappManager* manager = ads::AdsInappManager::instance) (manager->*call)();
    };
  };
  constexpr glm::vec2 kLink{260, 60};
  ui::Text(e, "LinksHeading", box, {{0.125f, 0.78f}, {0, 0}, {220, 40}}, "About", 28.0f);
  Button(e, "SettingsPrivacyPolicy", box, {0.125f, 0.66f}, "Privacy policy", adLink(&ads::AdsInappManager::PrivacyPolicy), kLink);
  Button(e, "SettingsMoreGames", box, {0.125f, 0.52f}, "More games", adLink(&ads::AdsInappManager::MoreGames), kLink);
  Button(e, "SettingsRateUs", box, {0.125f, 0.38f}, "Rate the game", adLink(&ads::AdsInappManager::RateUs), kLink);
  ui::Text(e, "BannerHeading", box, {{0.875f, 0.78f}, {0, 0}, {220, 40}}, "Banner ad", 28.0f);
  Button(e, "ShowBanner", box, {0.875f, 0.66f}, "Show", adLink(&ads::AdsInappManager::ShowBanner), kLink);
  Button(e, "HideBanner", box, {0.875f, 0.52f}, "Hide", adLink(&ads::AdsInappManager::HideBanner), kLink);
  Button(e, "GotoMainMenu", box, {0.5f, 0.08f}, "Close", [&menu] { menu.GotoMainMenu(); }, {220, 60});
  // A small promotion picture beside the Close button, fetched when the panel first opens.
  auto& picture = ui::Image(e, "promoPicture", box, {{0.11f, 0.08f}, {0, 0}, {76, 76}}, glm::vec4(1.0f));
  ui::Text(e, "promoPictureLabel", box, {{0.11f, 0.165f}, {0, 0}, {200, 28}}, "Our other games", 20.0f);
  picture.gameObject().AddComponent<promo::CrossPromotionReloaded>().CPIcon = &picture;
}

void BuildNotices(Engine& e, GameObject& canvas, MainMenuManager& menu) {
  auto& money = Dialog(e, "notEnoughMoneyPanel", canvas, {560, 240}, menu.notEnoughMoneyPanel);
  ui::Text(e, "NotEnoughMoneyText", money, {{0.5f, 0.68f}, {0, 0}, {520, 60}}, "Not enough coins", 36.0f);
  Button(e, "CloseNotEnoughMoney", money, {0.5f, 0.24f}, "OK", [&menu] {
    menu.notEnoughMoneyPanel->SetActive(false);
    menu.ButtonClick();
  }, {200, 60});

  auto& exit = Dialog(e, "exitPanel", canvas, {560, 240}, menu.exitPanel);
  ui::Text(e, "ExitText", exit, {{0.5f, 0.68f}, {0, 0}, {520, 60}}, "Quit the game?", 36.0f);
  Button(e, "Exit", exit, {0.3f, 0.24f}, "Yes", [&menu] { menu.Exit(); }, {200, 60});
  Button(e, "CloseExit", exit, {0.7f, 0.24f}, "No", [&menu] { menu.CloseExit(); }, {200, 60});

  // Rewarded-ad overlays: the marker objects stay active, their first child is the overlay.
  auto& loadingAd = e.CreateObject("LoadingAdPanel", &canvas);
  loadingAd.AddComponent<ads::LoadingAdPanel>();
  auto& loadingAdOverlay = ui::FullPanel(e, "loadingAdOverlay", loadingAd, kOverlay);
  ui::Text(e, "LoadingAdText", loadingAdOverlay, {{0.5f, 0.5f}, {0, 0}, {600, 60}}, "Loading ad...", 36.0f);
  auto& noAd = e.CreateObject("NoAdPanel", &canvas);
  noAd.AddComponent<ads::NoAdPanel>();
  auto& noAdOverlay = ui::FullPanel(e, "noAdOverlay", noAd, kOverlay);
  ui::Text(e, "NoAdText", noAdOverlay, {{0.5f, 0.5f}, {0, 0}, {700, 60}}, "No ad available right now", 36.0f);

  BuildAdManager(e);  // a copy: the one from the splash scene stays
}

}  // namespace

void BuildMainMenu(Engine& e) {
  // A copy of the cross-promotion catalogue: it restarts the rotation and
  // leaves the one of the splash scene in charge.
  BuildCrossPromo(e);

  auto& controller = e.CreateObject("MainMenuManager");
  auto& menu = controller.AddComponent<MainMenuManager>();
  const auto& switches = menus::DeveloperSwitches::Current();
  menu.giveMoney = switches.giveMoney;
  menu.unlockAllLevels = switches.unlockAllLevels;
  menu.unlockAllVehicles = switches.unlockAllVehicles;
  menu.deleteStoredSettings = switches.deleteStoredSettings;
  menu.truckRewardSprite = "truck_reward";

  auto& musicObject = e.CreateObject("music");
  auto& music = musicObject.AddComponent<engine::AudioSource>();
  music.clip = "menu_music";
  music.loop = true;
  music.playOnAwake = true;
  menu.music = &musicObject;

  // Panels, drawn in this order (later over earlier).
  auto& canvas = ui::Canvas(e);
  BuildMainPanel(e, canvas, menu);
  BuildLevelPanel(e, canvas, menu);
  BuildVehiclePanel(e, canvas, menu);
  BuildCoinBar(e, canvas, menu);
  BuildSettingsPanel(e, canvas, menu, music);
  BuildNotices(e, canvas, menu);
  // The yard behind it all, with the chosen truck parked; built after the panels, so the
  // truck selection's own camera comes first while its panel is open.
  const int chosen = std::clamp(static_cast<int>(e.store().GetInt(core::keys::SelectedVehicle)), 0, kTruckCount - 1);
  BuildMenuYard(e, &kTrucks[static_cast<size_t>(chosen)]);
  BuildRewardCalendars(e, canvas, *menu.mainMenuPanel, menu);
  menu.loadingPanel = &ui::FullPanel(e, "loadingPanel", canvas, {0.05f, 0.05f, 0.08f, 1.0f});
  ui::Text(e, "LoadingText", *menu.loadingPanel, {{0.5f, 0.5f}, {0, 0}, {400, 60}}, "Loading...", 36.0f);

  PlaceMenuRatePrompt(e);
}

}  // namespace scenes
