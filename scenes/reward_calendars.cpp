// The menu's reward calendars.
#include "scenes/reward_calendars.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "menus/daily_reward.h"
#include "menus/main_menu_manager.h"
#include "menus/reward_window_hooks.h"
#include "rewards/daily_rewards.h"
#include "scenes/ui_factory.h"

namespace scenes {
namespace {

using engine::Engine;
using engine::GameObject;

constexpr glm::vec4 kCoin{0.98f, 0.8f, 0.15f, 1.0f};
constexpr glm::vec4 kAmountBacking{0.08f, 0.08f, 0.1f, 0.85f};

constexpr int kDays = 7;
// One label per day, used only as text on the tiles, which is why the last can be a word. Changing
// an entry changes what is shown, not what is paid out here. With fewer entries than kDays the
// rest would be null.
constexpr const char* kOwnRewards[kDays] = {"50", "100", "150", "200", "250", "300", "Truck"};

GameObject& Box(Engine& e, const std::string& name, GameObject& panel, glm::vec2 size) {
  return ui::Panel(e, name + "Box", panel, {{0.5f, 0.5f}, {0, 0}, size}, ui::kDialogBox, true);
}

// The controller is an object of its own, outside the canvas, while the panel, popup and buttons
// hang under the canvas or the main panel. The callbacks hold references across these trees, so
// the controller must stay alive while its buttons can be clicked.
void BuildOwnCalendar(Engine& e, GameObject& canvas, GameObject& mainPanel, menus::MainMenuManager& menu) {
  auto& controller = e.CreateObject("DailyReward");
  auto& daily = controller.AddComponent<menus::DailyReward>();
  // A day's wait, counted in whole hours of the clock.
  daily.selectTimeFrame = menus::DailyReward::TimeFrame::Hours;
  daily.time = 24;
  daily.selectIndicatorType = menus::DailyReward::IndicatorType::Color;
  daily.activeColor = {0.3f, 0.85f, 0.35f, 1.0f};
  daily.claimedColor = {0.35f, 0.35f, 0.38f, 1.0f};
  daily.lockedColor = {0.2f, 0.25f, 0.32f, 1.0f};
  daily.nextToBeUnlockedColor = {0.95f, 0.62f, 0.1f, 1.0f};
  daily.activeSprite = "day_active";
  daily.claimedSprite = "day_claimed";
  daily.lockedSprite = "day_locked";
  daily.nextToBeUnlockedSprite = "day_next";

  auto& panel = ui::FullPanel(e, "dailyRewardPanel", canvas, ui::kDialogDim);
  daily.dailyRewardPanel = &panel;
  auto& box = Box(e, "dailyRewardPanel", panel, {1100, 420});
  ui::Text(e, "DailyRewardHeading", box, {{0.5f, 0.88f}, {0, 0}, {800, 56}}, "Daily Reward", 44.0f);
  for (int d = 0; d < kDays; ++d) {
    // Day index 3 sits in the middle: the seven tiles run from -450 to 450, with gaps of 20
    // between them. The outer edges reach 515, inside the box's half width of 550.
    const ui::Place place{{0.5f, 0.55f}, {(d - 3) * 150.0f, 0.0f}, {130, 130}};
    // The glowing day claims like the claim button; the others do nothing.
    auto& button = ui::Button(e, fmt::format("Day{}", d), box, place, fmt::format("Day {}", d + 1), [&daily, d] {
      // The claim button is created only after this loop. That works because the pointer is read
      // at the click, not when the callback is made, but it must be set before the first click.
      if (d == daily.day && daily.claimButton->ActiveSelf()) daily.ClaimReward();
    });
    GameObject& tile = button.gameObject();
    tile.GetComponent<engine::UIRect>()->color = {0, 0, 0, 0};  // the image carries the look
    // Every tile starts in the locked colour, whatever the day.
    tile.AddComponent<engine::UIImage>().color = daily.lockedColor;
    // A dark backing under the yellow amount: readable on every day colour (green included).
    ui::Panel(e, "DayRewardBacking", tile, {{0.5f, 0.22f}, {0, 0}, {116, 34}}, kAmountBacking, true);
    auto& amount = ui::Text(e, "DayReward", tile, {{0.5f, 0.22f}, {0, 0}, {120, 36}}, kOwnRewards[d], 26.0f);
    amount.color = kCoin;
    // Pushed in day order, so a button's index in the list is its zero-based day, the same count
    // the click compares with.
    daily.rewardButtons.push_back(&button);
  }
  // Claim and Close take the same place and size, so only one of them should be active at a time.
  // The object is stored, not the button, as the tiles ask it for its active state.
  daily.claimButton =
      &ui::Button(e, "ClaimReward", box, {{0.5f, 0.14f}, {0, 0}, {260, 64}}, "Claim", [&daily] { daily.ClaimReward(); })
           .gameObject();
  daily.closeButton =
      &ui::Button(e, "ClosePanel", box, {{0.5f, 0.14f}, {0, 0}, {260, 64}}, "Close", [&daily, &menu] {
        daily.ClosePanel();
        menu.ButtonClick();
      }).gameObject();

  // The popup over the calendar: its second child is the message.
  auto& popup = ui::FullPanel(e, "rewardPopup", canvas, ui::kDialogDim);
  daily.rewardPopup = &popup;
  // The box has to be created before the text: it becomes the first child and the message the
  // second. Anything inserted between them would shift the message out of its expected position.
  Box(e, "rewardPopup", popup, {640, 260});
  ui::Text(e, "rewardPopupText", popup, {{0.5f, 0.55f}, {0, 0}, {600, 100}}, "", 32.0f);
  // OK hides the popup alone; the calendar panel is a sibling under the canvas and is left as it
  // is.
  ui::Button(e, "CloseRewardPopup", popup, {{0.5f, 0.4f}, {0, 0}, {200, 60}}, "OK", [&popup, &menu] {
    popup.SetActive(false);
    menu.ButtonClick();
  });

  ui::Button(e, "ShowDailyRewardPanel", mainPanel, {{0.86f, 0.56f}, {0, 0}, {240, 64}}, "Daily reward", [&menu] {
    menus::DailyReward::ShowDailyRewardPanel();
    menu.ButtonClick();
  });
}

// Unlike the other calendar, the window's own buttons get empty callbacks here and are handed to
// the package as pointers. Only the button that opens the window carries a callback from this
// function.
void BuildPackagedWindow(Engine& e, GameObject& canvas, GameObject& mainPanel, menus::MainMenuManager& menu) {
  // The package and the game's hooks on one object, so they live and go together.
  auto& controller = e.CreateObject("DailyRewards");
  auto& package = controller.AddComponent<rewards::DailyRewards>();
  controller.AddComponent<menus::RewardWindowHooks>().package = &package;
  auto& window = ui::FullPanel(e, "rewardsWindow", canvas, ui::kDialogDim);
  package.window = &window;
  package.rewards = {{"Coins", 100, "coins_small"}, {"Coins", 150, "coins_small"}, {"Coins", 200, "coins_medium"},
                     {"Coins", 250, "coins_medium"}, {"Coins", 300, "coins_large"}, {"Coins", 400, "coins_large"},
                     {"Ironhorn", 0, "truck_ironhorn"}};

  auto& box = Box(e, "rewardsWindow", window, {1100, 460});
  ui::Text(e, "RewardsHeading", box, {{0.5f, 0.89f}, {0, 0}, {800, 56}}, "Daily Rewards", 44.0f);
  // The tile count follows the reward list, so the list has to be filled first. The centring does
  // not follow it: it is fixed for seven entries, and an eighth would sit at 600, beyond the box's
  // half width of 550.
  for (int d = 0; d < static_cast<int>(package.rewards.size()); ++d) {
    const rewards::RewardRecord& r = package.rewards[static_cast<size_t>(d)];
    // Object names count from 1 here, while the other calendar's tiles count from 0.
    auto& tile = ui::Image(e, fmt::format("RewardsDay{}", d + 1), box, {{0.5f, 0.58f}, {(d - 3) * 150.0f, 0}, {130, 130}},
                           package.lockedColor);
    tile.sprite = r.picture;
    ui::Text(e, "RewardsDayName", tile.gameObject(), {{0.5f, 0.75f}, {0, 0}, {120, 34}}, fmt::format("Day {}", d + 1),
             24.0f);
    ui::Panel(e, "RewardsDayRewardBacking", tile.gameObject(), {{0.5f, 0.3f}, {0, 0}, {116, 32}}, kAmountBacking, true);
    // An amount of zero marks a reward that is not counted, so its unit is shown instead: Coins
    // with 100 reads "100", Ironhorn with 0 reads "Ironhorn".
    auto& what = ui::Text(e, "RewardsDayReward", tile.gameObject(), {{0.5f, 0.3f}, {0, 0}, {124, 34}},
                          r.amount > 0 ? std::to_string(r.amount) : r.unit, 22.0f);
    what.color = kCoin;
    package.dayTiles.push_back(&tile.gameObject());
  }
  package.statusText = &ui::Text(e, "RewardsStatus", box, {{0.5f, 0.3f}, {0, 0}, {700, 40}}, "", 28.0f);
  package.claimButton = &ui::Button(e, "CollectReward", box, {{0.38f, 0.11f}, {0, 0}, {240, 64}}, "Collect", {});
  package.closeButton = &ui::Button(e, "CloseRewards", box, {{0.62f, 0.11f}, {0, 0}, {240, 64}}, "Close", {});
  package.closeWindowButton = &ui::Button(e, "CloseRewardsWindow", box, {{0.96f, 0.9f}, {0, 0}, {60, 60}}, "X", {});

  // This panel is a child of the window, not of the canvas like the other calendar's popup, so it
  // belongs to the window it covers.
  auto& rewardPanel = ui::FullPanel(e, "rewardsRewardPanel", window, ui::kDialogDim);
  package.rewardPanel = &rewardPanel;
  Box(e, "rewardsRewardPanel", rewardPanel, {700, 340});
  package.rewardImage = &ui::Image(e, "rewardsRewardImage", rewardPanel, {{0.5f, 0.6f}, {0, 0}, {120, 120}}, kCoin);
  package.rewardText = &ui::Text(e, "rewardsRewardText", rewardPanel, {{0.5f, 0.42f}, {0, 0}, {660, 50}}, "", 30.0f);
  package.rewardPanelCloseButton =
      &ui::Button(e, "CloseRewardPanel", rewardPanel, {{0.5f, 0.3f}, {0, 0}, {200, 60}}, "OK", {});

  // The callback opens this particular package through its reference, where the other calendar's
  // button goes through a static call.
  ui::Button(e, "OpenRewards", mainPanel, {{0.86f, 0.46f}, {0, 0}, {240, 64}}, "Rewards", [&package, &menu] {
    package.OpenWindow();
    menu.ButtonClick();
  });
}

}  // namespace

void BuildRewardCalendars(Engine& e, GameObject& canvas, GameObject& mainPanel, menus::MainMenuManager& menu) {
  BuildOwnCalendar(e, canvas, mainPanel, menu);
  BuildPackagedWindow(e, canvas, mainPanel, menu);
}

}  // namespace scenes
