// The gameplay scene: the ground, twenty levels of checkpoints, the truck
// templates, the weather, the music, the HUD and panels of a run, the
// checkpoint message box and its typewriter.
#include <fmt/format.h>

#include "ads/loading_ad_panel.h"
#include "ads/no_ad_panel.h"
#include "core/pop_up_manager.h"
#include "core/settings_keys.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/particle_system.h"
#include "engine/settings_store.h"
#include "gameplay/checkpoint_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/text_writer_with_animation.h"
#include "minimap/minimap.h"
#include "promo/interstitial_on_enable.h"
#include "scenes/pause_settings.h"
#include "scenes/levels.h"
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"
#include "scenes/trucks.h"
#include "scenes/ui_factory.h"
#include "vehicle/vehicle_settings.h"

namespace scenes {
namespace {

using engine::Engine;
using engine::GameObject;
// The usual panel backing, slightly see-through; the fail panel takes its colour but sets alpha to
// 1.
constexpr glm::vec4 kPanel{0.07f, 0.09f, 0.12f, 0.92f};
constexpr glm::vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};

// Places a button by its anchor alone, with no offset. Labels that need more or less room than 220
// by 64 pass their own size.
engine::UIButton& Button(Engine& e, const char* name, GameObject& parent, glm::vec2 anchor, const char* label,
                         std::function<void()> onClick, glm::vec2 size = {220, 64}) {
  return ui::Button(e, name, parent, {anchor, {0, 0}, size}, label, std::move(onClick));
}

}  // namespace

// Stops the build when a truck is added to one list and not to the other count.
static_assert(kTrucks.size() == static_cast<size_t>(kTruckCount), "the menu and the gameplay scene hold the same trucks");

// Builds the whole scene in one pass. The GameManager comes first because nearly everything made
// after it is stored in one of its fields or calls it from a button. The callbacks capture gm and
// the other components by reference; those references name the components themselves, not locals
// of this function, so they stay good after it returns, for as long as the components stay alive
// and in place. The order of creation under the canvas matters too: later panels are drawn over
// earlier ones.
void BuildGameplay(Engine& e) {
  // Every level's chain comes from its file; only the level about to be
  // played (as the controller will read it; out of range: the first) gets
  // its landscape and pays its rewards.
  const int32_t selected = e.store().GetInt(core::keys::SelectedLevel);
  // A stored -1 or kLevelCount gives 0, so the lookups below always use an index under
  // kLevelCount.
  const int played = selected >= 0 && selected < kLevelCount ? selected : 0;
  const std::vector<LevelFile>& files = Levels();

  auto& controller = e.CreateObject("GameManager");
  auto& gm = controller.AddComponent<gameplay::GameManager>();
  gm.completeReward = files[static_cast<size_t>(played)].completeReward;
  gm.timeReward = files[static_cast<size_t>(played)].timeReward;

  // The roll-over failure rule stands in for the package's own reset.
  vehicle::Settings().autoReset = true;

  // The world is shaped by the played level's file alone, while the loop below still makes an
  // object for each level.
  BuildWorld(e, files[static_cast<size_t>(played)]);
  // Levels are pushed in index order, so gm.levels[i] is the level of files[i] and the stored
  // selection can be used as an index. Skipping or reordering one would shift those after it.
  for (int i = 0; i < kLevelCount; ++i) {
    GameObject& level = BuildLevel(e, i, files[static_cast<size_t>(i)], i == played);
    AddLevelGameplay(e, level, files[static_cast<size_t>(i)]);
    gm.levels.push_back(&level);
  }
  // The same rule for trucks: playerVehicles[i] comes from kTrucks[i].
  for (int i = 0; i < static_cast<int>(kTrucks.size()); ++i)
    gm.playerVehicles.push_back(&BuildTruckTemplate(e, kTrucks[i], i));

  // Drops and sound sit on one object, so switching gm.rain on or off takes both along.
  auto& rain = e.CreateObject("rain");
  auto& drops = rain.AddComponent<engine::ParticleSystem>();
  drops.look = engine::ParticleSystem::Look::Rain;
  drops.playOnAwake = true;
  auto& rainSound = rain.AddComponent<engine::AudioSource>();
  rainSound.clip = "rain";
  rainSound.loop = true;
  rainSound.playOnAwake = true;
  gm.rain = &rain;

  auto& ambience = e.CreateObject("backgroundSound");
  auto& wind = ambience.AddComponent<engine::AudioSource>();
  wind.clip = "ambience";
  wind.loop = true;
  wind.playOnAwake = true;
  gm.backgroundSound = &ambience;

  // The manager gets the object, while the pause settings further down get the audio source
  // itself, so this must be made before the pause panel.
  auto& musicObject = e.CreateObject("music");
  auto& music = musicObject.AddComponent<engine::AudioSource>();
  music.clip = "gameplay_music";
  music.loop = true;
  music.playOnAwake = true;
  gm.music = &musicObject;

  auto& map = e.CreateObject("minimap");
  gm.minimap = &map.AddComponent<minimap::Minimap>();

  // HUD.
  auto& canvas = ui::Canvas(e);
  auto& hud = ui::FullPanel(e, "HUD", canvas, kClear, true);
  auto& gaugeBack = ui::Panel(e, "FuelGauge", hud, {{0.12f, 0.92f}, {0, 0}, {240, 28}}, {0.1f, 0.1f, 0.1f, 0.8f}, true);
  // At 232 by 20 inside 240 by 28, the bar leaves a border of 4 on each side. The manager holds
  // the image itself here, not its object.
  gm.fuelGuage = &ui::Image(e, "fuelGuage", gaugeBack, {{0.5f, 0.5f}, {0, 0}, {232, 20}}, {0.2f, 0.85f, 0.25f, 1.0f});
  // What the bar measures, on a backing of its own beside it.
  auto& fuelTag = ui::Panel(e, "FuelGaugeTag", gaugeBack, {{1.0f, 0.5f}, {38, 0}, {64, 28}}, {0.1f, 0.1f, 0.1f, 0.8f}, true);
  ui::Text(e, "FuelGaugeLabel", fuelTag, {{0.5f, 0.5f}, {0, 0}, {64, 28}}, "FUEL", 18.0f);
  Button(e, "LevelPause", hud, {0.95f, 0.92f}, "II", [&gm] { gm.LevelPause(); }, {72, 72});
  auto& radio = Button(e, "ToggleMusic", hud, {0.88f, 0.92f}, "Radio", [&gm] { gm.ToggleMusic(); }, {96, 72});
  // The label is found by the button's name plus "Label", so renaming the button means changing
  // this string too.
  radio.gameObject().FindChild("ToggleMusicLabel")->GetComponent<engine::UIText>()->fontSize = 22.0f;  // a margin inside the button
  // As large as the button, 96 by 72, and partly transparent, so it tints the whole button and
  // leaves the word readable.
  gm.radioLock = &ui::Image(e, "radioLock", radio.gameObject(), {{0.5f, 0.5f}, {0, 0}, {96, 72}},
                            {0.8f, 0.1f, 0.1f, 0.6f}).gameObject();
  gm.radioLock->SetActive(false);

  auto& refill = Button(e, "refillButton", hud, {0.5f, 0.2f}, "Refill", [&gm] { gm.FuellRefill(); });
  gm.refillButton = &refill.gameObject();
  // Hidden at the start; the manager keeps the object so that it can be shown later.
  gm.refillButton->SetActive(false);
  auto& refillDisplay = ui::Panel(e, "refillDisplay", hud, {{0.5f, 0.3f}, {0, 0}, {400, 30}}, {0.1f, 0.1f, 0.1f, 0.8f});
  auto& refillImage = ui::Image(e, "refillImage", refillDisplay, {{0.5f, 0.5f}, {0, 0}, {392, 22}}, {0.95f, 0.7f, 0.1f, 1.0f});
  // The bar starts empty. Unlike fuelGuage, refillImage is kept as an object, so code that changes
  // the fill has to fetch the image from it.
  refillImage.fillAmount = 0.0f;
  gm.refillImage = &refillImage.gameObject();

  auto& coins = e.CreateObject("coinsFalling", &hud);
  // Unlike the rain, playOnAwake is not set here, so the component's default decides.
  coins.AddComponent<engine::ParticleSystem>().look = engine::ParticleSystem::Look::Coins;
  gm.coinsFalling = coins.GetComponent<engine::ParticleSystem>();

  // The checkpoint message box: heading at once, message typed.
  auto& typewriter = e.CreateObject("TextWriterWithAnimation");
  typewriter.AddComponent<gameplay::TextWriterWithAnimation>();
  auto& messages = e.CreateObject("CheckpointManager");
  auto& checkpoints = messages.AddComponent<gameplay::CheckpointManager>();
  checkpoints.textSpeed = 0.97f;  // 0.03 s a character
  auto& box = ui::Panel(e, "checkpointContainer", canvas, {{0.5f, 0.76f}, {0, 0}, {760, 170}}, kPanel);
  checkpoints.checkpointContainer = &box;
  // The heading is off centre to leave room for the OK button. In a box 760 wide it is centred at
  // 319 and ends at 619, while the button, centred at 684 and 100 wide, starts at 634.
  checkpoints.checkpointHeader = &ui::Text(e, "checkpointHeader", box, {{0.42f, 0.78f}, {0, 0}, {600, 40}}, "", 30.0f);
  checkpoints.checkpointMessage = &ui::Text(e, "checkpointMessage", box, {{0.45f, 0.36f}, {0, 0}, {620, 80}}, "", 24.0f);
  checkpoints.checkpointMessage->align = engine::UIText::Align::Left;
  Button(e, "HideCheckpointMessage", box, {0.9f, 0.75f}, "OK", [&checkpoints] { checkpoints.HideCheckpointMessage(); },
         {100, 56});

  // Panels, drawn over the HUD in this order.
  gm.fadePanel = &ui::FullPanel(e, "fadePanel", canvas, {0, 0, 0, 1});
  gm.fadePanel->AddComponent<engine::Animator>();

  gm.container = &ui::Panel(e, "container", canvas, {{0.5f, 0.45f}, {0, 0}, {560, 200}}, kPanel);
  // Anchors count up from the bottom: the heading on top, the OK button at the foot.
  gm.popupHeading = &ui::Text(e, "popupHeading", *gm.container, {{0.5f, 0.82f}, {0, 0}, {520, 40}}, "", 30.0f);
  gm.popupMessage = &ui::Text(e, "popupMessage", *gm.container, {{0.5f, 0.52f}, {0, 0}, {520, 60}}, "", 24.0f);
  // The box and its two texts are held twice, by the GameManager and by this component. Both must
  // point at the same objects, or the OK button would close a different box from the one the
  // manager fills.
  auto& popup = gm.container->AddComponent<core::PopUpManager>();
  popup.container = gm.container;
  popup.heading = gm.popupHeading;
  popup.message = gm.popupMessage;
  Button(e, "ClosePopup", *gm.container, {0.5f, 0.2f}, "OK", [&popup] { popup.HideContainer(); }, {140, 52});

  gm.notEnoughMoneyToRefill = &ui::Panel(e, "notEnoughMoneyToRefill", canvas, {{0.5f, 0.5f}, {0, 0}, {560, 200}}, kPanel);
  ui::Text(e, "NotEnoughText", *gm.notEnoughMoneyToRefill, {{0.5f, 0.35f}, {0, 0}, {520, 60}}, "Not enough coins", 32.0f);
  // Only the container is set: the words in this box are fixed, so there is no heading or message
  // to hand over.
  auto& notEnough = gm.notEnoughMoneyToRefill->AddComponent<core::PopUpManager>();
  notEnough.container = gm.notEnoughMoneyToRefill;
  Button(e, "CloseNotEnoughMoney", *gm.notEnoughMoneyToRefill, {0.5f, 0.78f}, "OK",
         [&notEnough] { notEnough.HideContainer(); }, {140, 52});

  // It has no button, so the player cannot dismiss it; showing and hiding it is left to code that
  // holds the pointer.
  gm.AlertPanel = &ui::Panel(e, "AlertPanel", canvas, {{0.5f, 0.6f}, {0, 0}, {600, 140}}, {0.6f, 0.08f, 0.05f, 0.9f});
  ui::Text(e, "AlertText", *gm.AlertPanel, {{0.5f, 0.5f}, {0, 0}, {560, 60}}, "Careful! Cargo on the ground", 30.0f);

  // Out of fuel: a box, not the whole screen, so a fuel station's refill button stays in reach.
  gm.RewardedFuelPanel = &ui::Panel(e, "RewardedFuelPanel", canvas, {{0.5f, 0.52f}, {0, 0}, {600, 240}}, kPanel);
  ui::Text(e, "OutOfFuelText", *gm.RewardedFuelPanel, {{0.5f, 0.8f}, {0, 0}, {560, 60}}, "Out of fuel!", 44.0f);
  // Empty until a countdown is written into it through the manager's pointer.
  gm.fuelCountdownText =
      &ui::Text(e, "fuelCountdownText", *gm.RewardedFuelPanel, {{0.5f, 0.55f}, {0, 0}, {560, 40}}, "", 28.0f);
  gm.fuelCountdownText->color = {1.0f, 0.78f, 0.3f, 1.0f};
  Button(e, "FillFuelRewarded", *gm.RewardedFuelPanel, {0.5f, 0.22f}, "Refill (watch an ad)",
         [&gm] { gm.FillFuelRewarded(); }, {320, 60});

  gm.completePanel = &ui::FullPanel(e, "completePanel", canvas, kPanel);
  auto& complete = *gm.completePanel;
  // Placed on the panel itself, so it becomes active together with the panel and not when the
  // scene is built.
  complete.AddComponent<promo::InterstitialOnEnable>();
  ui::Text(e, "CompleteHeading", complete, {{0.5f, 0.85f}, {0, 0}, {700, 70}}, "Level Complete", 52.0f);
  // Each number with its label: the label left of centre, the number right of it.
  const auto line = [&](const char* labelName, const char* label, const char* valueName, float y) {
    // Captions are aligned right and values left, so both keep to the gap between them: a total
    // growing from 5 to 5000 extends to the right and moves nothing.
    auto& caption = ui::Text(e, labelName, complete, {{0.4f, y}, {0, 0}, {340, 44}}, label, 30.0f);
    caption.align = engine::UIText::Align::Right;
    auto& value = ui::Text(e, valueName, complete, {{0.62f, y}, {0, 0}, {200, 44}}, "0", 34.0f);
    value.align = engine::UIText::Align::Left;
    return &value;
  };
  // The three rows are 0.09 of the panel's height apart: 0.66, 0.57 and 0.48. Each call returns
  // the value's text, not the caption's, for the manager to write to.
  gm.levelRewardText = line("LevelRewardLabel", "Level reward", "levelRewardText", 0.66f);
  gm.timeRewardText = line("TimeRewardLabel", "Time bonus", "timeRewardText", 0.57f);
  gm.completeTotalAmountText = line("CompleteTotalLabel", "Total coins", "completeTotalAmountText", 0.48f);
  gm.completeDoubleReward =
      &Button(e, "completeDoubleReward", complete, {0.5f, 0.34f}, "Double reward", [&gm] { gm.ShowDoubleReward(); }, {280, 64})
           .gameObject();
  // The names GotoMainMenu and LevelRestart are used again on the fail and pause panels, so a
  // search by name must start from the panel meant.
  Button(e, "GotoMainMenu", complete, {0.3f, 0.15f}, "Menu", [&gm] { gm.GotoMainMenu(); });
  Button(e, "LevelRestart", complete, {0.5f, 0.15f}, "Restart", [&gm] { gm.LevelRestart(); });
  Button(e, "LevelNext", complete, {0.7f, 0.15f}, "Next", [&gm] { gm.LevelNext(); });

  // Opaque: the cargo alert stays on under it, and its words must not show through.
  gm.failPanel = &ui::FullPanel(e, "failPanel", canvas, {kPanel.r, kPanel.g, kPanel.b, 1.0f});
  auto& fail = *gm.failPanel;
  fail.AddComponent<promo::InterstitialOnEnable>();
  ui::Text(e, "FailHeading", fail, {{0.5f, 0.8f}, {0, 0}, {700, 70}}, "Level Failed", 52.0f);
  // Blank here: the reason differs from run to run and is filled in through the manager.
  gm.failReasonText = &ui::Text(e, "failReasonText", fail, {{0.5f, 0.67f}, {0, 0}, {700, 44}}, "", 32.0f);
  gm.failReasonText->color = {1.0f, 0.72f, 0.6f, 1.0f};
  // Laid out by hand in the same columns, 0.4 and 0.62, because the line helper above adds to the
  // complete panel only.
  auto& failCaption = ui::Text(e, "FailTotalLabel", fail, {{0.4f, 0.52f}, {0, 0}, {340, 44}}, "Total coins", 30.0f);
  failCaption.align = engine::UIText::Align::Right;
  gm.failTotalAmountText = &ui::Text(e, "failTotalAmountText", fail, {{0.62f, 0.52f}, {0, 0}, {200, 44}}, "0", 34.0f);
  gm.failTotalAmountText->align = engine::UIText::Align::Left;
  Button(e, "GotoMainMenu", fail, {0.38f, 0.2f}, "Menu", [&gm] { gm.GotoMainMenu(); });
  Button(e, "LevelRestart", fail, {0.62f, 0.2f}, "Restart", [&gm] { gm.LevelRestart(); });

  gm.pausePanel = &ui::FullPanel(e, "pausePanel", canvas, kPanel);
  auto& pause = *gm.pausePanel;
  ui::Text(e, "PauseHeading", pause, {{0.5f, 0.8f}, {0, 0}, {700, 70}}, "Paused", 52.0f);
  Button(e, "LevelResume", pause, {0.5f, 0.55f}, "Resume", [&gm] { gm.LevelResume(); });
  Button(e, "LevelRestart", pause, {0.5f, 0.42f}, "Restart", [&gm] { gm.LevelRestart(); });
  Button(e, "GotoMainMenu", pause, {0.5f, 0.29f}, "Menu", [&gm] { gm.GotoMainMenu(); });
  // Centred at 0.8 of the width, to the right of the column of buttons at 0.5. It receives the
  // music source directly, so that source must live as long as these settings.
  AddPauseSettings(e, pause, {{0.8f, 0.45f}, {0, 0}, {440, 420}}, &music);

  // Opaque and made after the other panels, so it covers whichever of them is still showing.
  gm.loadingPanel = &ui::FullPanel(e, "loadingPanel", canvas, {0.05f, 0.05f, 0.08f, 1.0f});
  ui::Text(e, "LoadingText", *gm.loadingPanel, {{0.5f, 0.5f}, {0, 0}, {400, 60}}, "Loading...", 36.0f);

  // Rewarded-ad overlays: the marker objects stay active, their first child is the overlay.
  auto& loadingAd = e.CreateObject("LoadingAdPanel", &canvas);
  loadingAd.AddComponent<ads::LoadingAdPanel>();
  // Must remain the first child made under its marker; anything created before it would be taken
  // for the overlay.
  auto& loadingOverlay = ui::FullPanel(e, "loadingAdOverlay", loadingAd, {0.0f, 0.0f, 0.0f, 0.75f});
  ui::Text(e, "LoadingAdText", loadingOverlay, {{0.5f, 0.5f}, {0, 0}, {600, 60}}, "Loading ad...", 36.0f);
  auto& noAd = e.CreateObject("NoAdPanel", &canvas);
  noAd.AddComponent<ads::NoAdPanel>();
  // The same first-child rule holds here. At alpha 0.75 the screen behind is dimmed but still
  // visible.
  auto& noAdOverlay = ui::FullPanel(e, "noAdOverlay", noAd, {0.0f, 0.0f, 0.0f, 0.75f});
  ui::Text(e, "NoAdText", noAdOverlay, {{0.5f, 0.5f}, {0, 0}, {700, 60}}, "No ad available right now", 36.0f);
}

}  // namespace scenes
