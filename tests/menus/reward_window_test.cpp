// The daily-rewards package's window in the real menu scene, with the
// game's hooks: a coin day pays through AddMoney, the truck day unlocks
// truck 3 or, when it is owned, pays nothing; a day the package hands over
// outside its list is ignored; the sounds of the claim and the buttons;
// and the package's own timing and keys beside the game's calendar.
#include <fmt/format.h>

#include "menus/reward_window_hooks.h"
#include "rewards/daily_rewards.h"
#include "tests/menus/menu_fixture.h"

namespace menus_test {
namespace {

using rewards::DailyRewards;

constexpr int64_t kStart = 1798067400;

class RewardWindow : public MenuFixture {
 protected:
  RewardWindow() { e.clock.source = [this] { return now; }; }
  DailyRewards& Package() { return *e.FindComponents<DailyRewards>().front(); }
  menus::RewardWindowHooks& Hooks() { return *e.FindComponents<menus::RewardWindowHooks>().front(); }
  void Press(const char* name) { Object(name).GetComponent<engine::UIButton>()->Click(); }
  // Opens the window on a menu visit and collects the reward that waits.
  void OpenAndCollect() {
    Press("OpenRewards");
    ASSERT_TRUE(Shown(Package().window));
    Press("CollectReward");
  }
  int64_t now = kStart;
};

TEST_F(RewardWindow, EachKindOfRewardIsPaidAndTold) {
  // The scene's list: day 1 is 100 coins, day 7 the truck (amount 0).
  struct Case {
    const char* what;
    int32_t claimedBefore;  // the package's last claimed day
    bool truckOwned;
    int32_t coins;
    const char* text;
    const char* picture;
  } cases[] = {
      {"100 coins", 0, false, 100, "You got 100 Coins!", "coins_small"},
      {"the truck, locked", 6, false, 0, "Congratulations! You've unlocked Ironhorn!", "truck_reward"},
      {"the truck, owned", 6, true, 0, "Congratulations! You've got 0 Ironhorn!", "truck_ironhorn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store().DeleteAll();
    store().SetInt("DailyRewardsDay", c.claimedBefore);
    if (c.claimedBefore > 0) store().SetString("DailyRewardsLastClaim", std::to_string(now - 2 * 86400));
    store().SetInt(keys::VehicleLock(3), c.truckOwned ? 1 : 0);
    MainMenuManager& menu = StartMenu();
    const int32_t before = store().GetInt(keys::TotalCash);
    const int rewardSounds = Played("reward");
    OpenAndCollect();
    DailyRewards& p = Package();
    EXPECT_TRUE(Shown(p.rewardPanel));
    EXPECT_EQ(p.rewardText->text, c.text);
    EXPECT_EQ(p.rewardImage->sprite, c.picture);
    EXPECT_EQ(store().GetInt(keys::TotalCash) - before, c.coins);
    EXPECT_EQ(menu.totalCashHolder->text, std::to_string(before + c.coins));
    EXPECT_EQ(store().GetInt(keys::VehicleLock(3)), 1 * (c.truckOwned || c.claimedBefore == 6));
    EXPECT_EQ(Played("reward") - rewardSounds, 1);
  }
}

// One coin is coins; an amount of 0 or less marks the truck.
TEST_F(RewardWindow, AnAmountOfOneIsPaidAsCoinsAndNothingLessIs) {
  struct Case {
    int32_t amount;
    int32_t coins;
    bool truck;
  } cases[] = {{2, 2, false}, {1, 1, false}, {0, 0, true}, {-1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    store().DeleteAll();
    StartMenu();
    Package().rewards[0].amount = c.amount;
    const int32_t before = store().GetInt(keys::TotalCash);
    Hooks().ClaimHandler(1);
    EXPECT_EQ(store().GetInt(keys::TotalCash) - before, c.coins);
    EXPECT_EQ(store().GetInt(keys::VehicleLock(3)), c.truck ? 1 : 0);
    if (!c.truck) { EXPECT_EQ(Package().rewardText->text, fmt::format("You got {} {}!", c.amount, Package().rewards[0].unit)); }
  }
}

TEST_F(RewardWindow, ADayOutsideTheListIsIgnored) {
  StartMenu();
  for (const int day : {0, -1, 8, 1000}) {
    SCOPED_TRACE(day);
    engine::LogCapture log;
    Hooks().ClaimHandler(day);
    EXPECT_FALSE(Shown(Package().rewardPanel));
    EXPECT_EQ(store().GetInt(keys::TotalCash), 1000);
    EXPECT_EQ(store().GetInt(keys::VehicleLock(3)), 0);
    EXPECT_TRUE(log.Contains(fmt::format("day {}", day)));
  }
}

TEST_F(RewardWindow, TheWindowButtonsClickAndTheRewardPanelsCloseDoesNot) {
  StartMenu();
  Press("OpenRewards");
  struct Case {
    const char* button;
    int clicks;
  } cases[] = {{"CollectReward", 1}, {"CloseRewardPanel", 0}, {"CloseRewards", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const int before = Clicks();
    Press(c.button);
    EXPECT_EQ(Clicks() - before, c.clicks);
  }
  EXPECT_FALSE(Shown(Package().window));
  Press("OpenRewards");
  const int before = Clicks();
  Press("CloseRewardsWindow");
  EXPECT_EQ(Clicks() - before, 1);
  EXPECT_FALSE(Shown(Package().window));
}

TEST_F(RewardWindow, OneClaimADayOnItsOwnKeys) {
  StartMenu();
  OpenAndCollect();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1100);
  EXPECT_FALSE(Object("CollectReward").GetComponent<engine::UIButton>()->interactable);
  EXPECT_EQ(Package().statusText->text, "Next reward in 24:00:00");
  now += 3599;
  Run(0.1);  // the countdown runs while the window is open
  EXPECT_EQ(Package().statusText->text, "Next reward in 23:00:01");
  now -= 3599;
  // The game's own calendar is untouched by it.
  EXPECT_FALSE(store().HasKey(keys::LastClaim));
  EXPECT_EQ(store().GetInt(keys::RewardDay), 0);

  now += 86399;
  StartMenu();
  OpenAndCollect();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1100);
  now += 1;
  StartMenu();
  OpenAndCollect();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1250);  // day 2: 150
  EXPECT_EQ(store().GetInt("DailyRewardsDay"), 2);

  now -= 10 * 86400;  // a clock set back waits
  StartMenu();
  EXPECT_FALSE(Package().CanClaim());
}

TEST_F(RewardWindow, TheListStartsAgainAfterItsLastDay) {
  store().SetInt("DailyRewardsDay", 7);
  store().SetString("DailyRewardsLastClaim", std::to_string(now - 86400));
  StartMenu();
  EXPECT_EQ(Package().NextDay(), 1);
  OpenAndCollect();
  EXPECT_EQ(Package().rewardText->text, "You got 100 Coins!");
}

TEST_F(RewardWindow, OnlyTheGamesCalendarOpensByItself) {
  StartMenu();  // a fresh install: both have a reward waiting
  EXPECT_TRUE(Shown(&Object("dailyRewardPanel")));
  EXPECT_TRUE(Package().CanClaim());
  EXPECT_FALSE(Shown(Package().window));
}

// The package on its own: it opens its window by itself only when asked
// to and only when a reward waits, and it claims only then.
TEST(DailyRewardsPackage, OpensByItselfOnlyWhenAskedAndAClaimWaits) {
  engine::SetLogSink({});
  struct Case {
    bool openWhenAvailable;
    int64_t lastClaimAgo;  // < 0: never claimed
    bool opens;
  } cases[] = {{true, -1, true}, {true, 86400, true}, {true, 86399, false}, {false, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.openWhenAvailable << " " << c.lastClaimAgo);
    engine::Engine e;
    e.clock.source = [] { return kStart; };
    if (c.lastClaimAgo >= 0) e.store().SetString("DailyRewardsLastClaim", std::to_string(kStart - c.lastClaimAgo));
    int claims = 0;
    DailyRewards* made = nullptr;
    e.BuildNow([&](engine::Engine& en) {
      auto& p = en.CreateObject("Package").AddComponent<DailyRewards>();
      p.rewards = {{"Coins", 10, ""}, {"Coins", 20, ""}};
      p.openWhenAvailable = c.openWhenAvailable;
      p.window = &en.CreateObject("Window");
      p.window->SetActive(false);
      p.onClaim = [&](int) { ++claims; };
      made = &p;
    });
    EXPECT_EQ(made->window->ActiveSelf(), c.opens);
    made->Claim();
    made->Claim();
    EXPECT_EQ(claims, c.lastClaimAgo < 0 || c.lastClaimAgo >= 86400 ? 1 : 0);
  }
  engine::SetLogSink(engine::StderrSink());
}

}  // namespace
}  // namespace menus_test
