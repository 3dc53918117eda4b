// The seven-day reward calendar: the three waiting rules at their
// boundaries, the reward table on the real menu scene (truck 3 locked and
// owned, the sequence starting again), a long absence, a claim and
// reopening in the same visit, the three looks of the day buttons, a
// clock set back, and damaged stored times.
#include <climits>
#include <fmt/format.h>

#include "menus/daily_reward.h"
#include "tests/menus/menu_fixture.h"

namespace menus_test {
namespace {

using menus::DailyReward;
using Frame = DailyReward::TimeFrame;
using Look = DailyReward::IndicatorType;

// Sits ten minutes past a full hour and on a full minute (83400 seconds into its day), so offsets
// from it show which rule rounds down and to what unit.
constexpr int64_t k2310 = 1798067400;  // 2026-12-23 23:10:00 UTC
constexpr int64_t kDay = 24 * 3600;

// A calendar on its own, in a bare engine: the waiting rules and the looks
// need no menu around them.
class Calendar : public ::testing::Test {
 protected:
  // The clock reads `now` through `this` at each call, so a test moves time just by assigning
  // `now`. The log is silenced because some tests feed the calendar damaged values on purpose.
  Calendar() {
    engine::SetLogSink({});
    e.clock.source = [this] { return now; };
  }
  // The log sink is set by a free function and not held by `e`, so it has to be put back for the
  // tests that run afterwards.
  ~Calendar() override { engine::SetLogSink(engine::StderrSink()); }

  // Makes a calendar with its panel, popup and seven day buttons inside one BuildNow call. Callers
  // look at the panel and buttons as soon as this returns, so the store and `now` must hold the
  // wanted state before the call. The calendar belongs to the engine; a test that builds several
  // destroys each one's game object before making the next.
  DailyReward& Build(Frame frame, int32_t time, Look look = Look::Sprite, bool autoOpen = true) {
    DailyReward* made = nullptr;
    e.BuildNow([&](engine::Engine& en) {
      auto& o = en.CreateObject("DailyReward");
      auto& d = o.AddComponent<DailyReward>();
      d.selectTimeFrame = frame;
      d.time = time;
      d.selectIndicatorType = look;
      d.autoOpenIfAvailable = autoOpen;
      d.activeSprite = "active";
      d.claimedSprite = "claimed";
      d.lockedSprite = "locked";
      d.nextToBeUnlockedSprite = "next";
      d.activeColor = kActive;
      d.claimedColor = kClaimed;
      d.lockedColor = kLocked;
      d.nextToBeUnlockedColor = kNext;
      d.dailyRewardPanel = &en.CreateObject("dailyRewardPanel");
      // Shut to begin with, so a panel found active afterwards was opened by the calendar itself.
      d.dailyRewardPanel->SetActive(false);
      d.claimButton = &en.CreateObject("ClaimReward", d.dailyRewardPanel);
      d.closeButton = &en.CreateObject("ClosePanel", d.dailyRewardPanel);
      // The popup is not a child of the panel. Its Box is made before its Message, which makes
      // Message the second child, the same position PopupText reads in the real menu.
      d.rewardPopup = &en.CreateObject("rewardPopup");
      d.rewardPopup->SetActive(false);
      en.CreateObject("Box", d.rewardPopup);
      en.CreateObject("Message", d.rewardPopup).AddComponent<engine::UIText>();
      for (int b = 0; b < 7; ++b) {
        auto& button = en.CreateObject(fmt::format("Day{}", b), d.dailyRewardPanel);
        button.AddComponent<engine::UIImage>().color = kUntouched;
        d.rewardButtons.push_back(&button.AddComponent<engine::UIButton>());
      }
      made = &d;
    });
    return *made;
  }
  // Claims at `claimAt`, then builds the calendar again at `checkAt`: is a reward waiting?
  bool WaitingAfterClaim(Frame frame, int32_t time, int64_t claimAt, int64_t checkAt) {
    // The clock has to be set before the claim, since a claim stores the current time. Emptying
    // the store leaves no earlier claim, so a reward waits and this one goes through.
    now = claimAt;
    e.store().DeleteAll();
    DailyReward& first = Build(frame, time);
    first.ClaimReward();
    // Only the store carries the claim over to the second calendar, as it would between two
    // visits.
    e.DestroyImmediate(first.gameObject());
    now = checkAt;
    DailyReward& again = Build(frame, time);
    const bool waiting = again.claimButton->ActiveSelf();
    // Exactly one of the two buttons is on: claim while a reward waits, close otherwise.
    EXPECT_NE(waiting, again.closeButton->ActiveSelf());
    EXPECT_EQ(waiting, again.dailyRewardPanel->ActiveSelf());  // it opens by itself when one waits
    e.DestroyImmediate(again.gameObject());
    return waiting;
  }

  // All different, so a button's colour alone tells which state it was painted in, and kUntouched
  // that it was not painted at all.
  static constexpr glm::vec4 kActive{0, 1, 0, 1}, kClaimed{0.5f, 0.5f, 0.5f, 1}, kLocked{0.2f, 0.2f, 0.2f, 1},
      kNext{1, 0.6f, 0, 1}, kUntouched{1, 1, 1, 1};

  // Declared before `e`, so it exists before the engine whose clock reads it and outlives it.
  int64_t now = k2310;
  engine::Engine e;
};

// Seconds are strict: 10 is not more than 10, 11 is. Minutes are strict on whole minutes: a claim
// in minute M is still blocked at t + 119, in M + 1, and free at t + 120, in M + 2, only 90
// seconds after it. Hours need a difference of at least 24 whole hours: t + kDay - 601 gives 23,
// one second later gives 24, ten minutes short of a full day. A clock set back gives a negative
// difference, so nothing waits.
TEST_F(Calendar, EachWaitingRuleEndsAtItsBoundary) {
  const int64_t t = k2310;
  struct Case {
    const char* what;
    Frame frame;
    int32_t time;
    int64_t claimAt, checkAt;
    bool waiting;
  } cases[] = {
      {"seconds: exactly the period later", Frame::Seconds, 10, t, t + 10, false},
      {"seconds: one second more", Frame::Seconds, 10, t, t + 11, true},
      // Minutes compare whole minutes, strictly: claimed at :30 into a minute.
      {"minutes: the period's minute", Frame::Minutes, 1, t + 30, t + 119, false},
      {"minutes: the minute after", Frame::Minutes, 1, t + 30, t + 120, true},
      // Hours compare whole hours: claimed at 23:10, the reward comes at 23:00 the next day.
      {"hours: 22:59:59 the next day", Frame::Hours, 24, t, t + kDay - 601, false},
      {"hours: 23:00:00 the next day", Frame::Hours, 24, t, t + kDay - 600, true},
      {"hours: a minute after the claim", Frame::Hours, 24, t, t + 60, false},
      {"clock set back before the claim", Frame::Seconds, 10, t, t - 3600, false},
      {"clock set back, hours", Frame::Hours, 24, t, t - 2 * kDay, false},
      {"a month away", Frame::Hours, 24, t, t + 30 * kDay, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WaitingAfterClaim(c.frame, c.time, c.claimAt, c.checkAt), c.waiting);
  }
}

// Whether a reward waits never claims by itself: with the panel left shut
// it is still there to claim when the player opens it.
TEST_F(Calendar, AWaitingRewardOpensThePanelByItselfOnlyWhenAskedTo) {
  struct Case {
    bool autoOpen;
    bool claimedBefore;  // two days ago, else never
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "auto " << c.autoOpen << ", claimed before " << c.claimedBefore);
    e.store().DeleteAll();
    // 48 whole hours ago, well past the 24 asked for. Without this line the store has no claim at
    // all, which also counts as waiting.
    if (c.claimedBefore) e.store().SetString(keys::LastClaim, std::to_string(now - 2 * kDay));
    DailyReward& d = Build(Frame::Hours, 24, Look::Sprite, c.autoOpen);
    EXPECT_EQ(d.dailyRewardPanel->ActiveSelf(), c.autoOpen);
    // ActiveSelf is the button's own flag, so it can be on while the panel around it is shut. That
    // is how a waiting reward shows when the calendar does not open by itself.
    EXPECT_TRUE(d.claimButton->ActiveSelf());
    e.DestroyImmediate(d.gameObject());
  }
}

// This is well-formed text that fits int64_t, so it is not covered by the damaged values below.
// Adding the 10-second period to it would overflow, and a sum wrapped to a negative number would
// look long past. It has to count as a claim in the future instead.
TEST_F(Calendar, AStoredTimeAtTheEndOfTheRangeNeverWrapsIntoAReward) {
  e.store().SetString(keys::LastClaim, std::to_string(LLONG_MAX));
  EXPECT_FALSE(Build(Frame::Seconds, 10).claimButton->ActiveSelf());
}

// The text must be a plain number from end to end. The two values with a space would equal `now`
// if read leniently and would hide the claim button. "12.5" read as 12 would be a claim long ago
// and still show the button, so there only the log line proves it was refused.
TEST_F(Calendar, ADamagedLastClaimCountsAsNoClaimYet) {
  const std::string damaged[] = {"", "abc", "12.5", " 1798067400", "1798067400 ", "+5", "0x10",
                                 "99999999999999999999999"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE("'" + text + "'");
    e.store().SetString(keys::LastClaim, text);
    // Must exist before Build, because the stored time is read while the calendar is being built.
    engine::LogCapture log;
    DailyReward& d = Build(Frame::Hours, 24);
    EXPECT_TRUE(d.claimButton->ActiveSelf());
    EXPECT_TRUE(d.dailyRewardPanel->ActiveSelf());
    EXPECT_TRUE(log.Contains("LastClaim")) << "the damaged value is logged";
    d.ClaimReward();  // the next claim writes a sound value again
    EXPECT_EQ(e.store().GetString(keys::LastClaim), std::to_string(now));
    e.DestroyImmediate(d.gameObject());
  }
  // A time stored as a number instead of text is no time either.
  e.store().SetInt(keys::LastClaim, 5);
  // The key now holds an integer, and 5 taken as a time would also be long past; either way the
  // player is not locked out.
  EXPECT_TRUE(Build(Frame::Hours, 24).claimButton->ActiveSelf());
}

// Each look changes one property of the buttons and must leave the other two as Build made them:
// no sprite, kUntouched and pressable. Every case therefore checks all three on all seven buttons.
TEST_F(Calendar, TheDayButtonsShowTheirStateInTheChosenLook) {
  // Day 2: days 0 and 1 claimed, 3 to 6 locked; day 2 itself by whether its reward waits.
  struct Expect {
    std::vector<std::string> sprites;
    std::vector<glm::vec4> colors;
    std::vector<bool> pressable;
  };
  // Only day 2 differs between waiting and not waiting, so it is the one parameter; the days
  // around it stay fixed.
  const auto sprites = [](const char* day2) {
    return std::vector<std::string>{"claimed", "claimed", day2, "locked", "locked", "locked", "locked"};
  };
  const auto colors = [](glm::vec4 day2) {
    return std::vector<glm::vec4>{kClaimed, kClaimed, day2, kLocked, kLocked, kLocked, kLocked};
  };
  const std::vector<std::string> noSprites(7, "");
  const std::vector<glm::vec4> noColors(7, kUntouched);
  const std::vector<bool> allPressable(7, true), nonePressable(7, false);
  std::vector<bool> onlyDay2(7, false);
  // With the Interactible look even claimed days cannot be pressed, and when nothing waits no day
  // can.
  onlyDay2[2] = true;

  struct Case {
    Look look;
    bool waiting;
    Expect expect;
  } cases[] = {
      {Look::Sprite, true, {sprites("active"), noColors, allPressable}},
      {Look::Sprite, false, {sprites("next"), noColors, allPressable}},
      {Look::Color, true, {noSprites, colors(kActive), allPressable}},
      {Look::Color, false, {noSprites, colors(kNext), allPressable}},
      {Look::Interactible, true, {noSprites, noColors, onlyDay2}},
      {Look::Interactible, false, {noSprites, noColors, nonePressable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("look {} waiting {}", static_cast<int>(c.look), c.waiting));
    e.store().SetInt(keys::RewardDay, 2);
    // Two days ago is 48 whole hours, so the reward waits. 60 seconds ago is 23:09, in the same
    // hour as `now`, a difference of 0.
    e.store().SetString(keys::LastClaim, std::to_string(c.waiting ? now - 2 * kDay : now - 60));
    DailyReward& d = Build(Frame::Hours, 24, c.look);
    for (size_t b = 0; b < 7; ++b) {
      SCOPED_TRACE(b);
      const auto* image = d.rewardButtons[b]->gameObject().GetComponent<engine::UIImage>();
      EXPECT_EQ(image->sprite, c.expect.sprites[b]);
      EXPECT_EQ(image->color, c.expect.colors[b]);
      EXPECT_EQ(d.rewardButtons[b]->interactable, c.expect.pressable[b]);
    }
    e.DestroyImmediate(d.gameObject());
  }
}

// The store has no claim time, so a reward waits and ClaimReward really runs with the bad day. No
// popup may appear, and no button may take the active or next colour, whichever side of 0 to 6 the
// day lies on.
TEST_F(Calendar, ADamagedStoredDayPaysNothingAndLightsNoButton) {
  for (const int32_t stored : {-1, 7, 99, INT_MIN}) {
    SCOPED_TRACE(stored);
    e.store().DeleteAll();
    e.store().SetInt(keys::RewardDay, stored);
    DailyReward& d = Build(Frame::Hours, 24, Look::Color);
    d.ClaimReward();
    EXPECT_FALSE(d.rewardPopup->ActiveSelf());
    for (engine::UIButton* b : d.rewardButtons) {
      const glm::vec4 color = b->gameObject().GetComponent<engine::UIImage>()->color;
      EXPECT_TRUE(color == kLocked || color == kClaimed) << b->gameObject().name;
    }
    // A day above 5 goes back to 0, so 7 and 99 recover at once. Lower ones count up by one: -1
    // becomes 0, while INT_MIN becomes -2147483647 and is still out of range.
    EXPECT_EQ(e.store().GetInt(keys::RewardDay), stored > 5 ? 0 : stored + 1);
    e.DestroyImmediate(d.gameObject());
  }
}

// The calendar in the real menu scene, where the coins go through the menu's AddMoney.
class MenuCalendar : public MenuFixture {
 protected:
  // Replaces the clock of the fixture's engine before any test calls StartMenu, so the menu's
  // calendar starts at k2310.
  MenuCalendar() { e.clock.source = [this] { return now; }; }
  // Needs StartMenu first, since front() on an empty result is undefined. Fetch it again after
  // each StartMenu rather than keeping the old reference.
  DailyReward& Calendar() { return *e.FindComponents<DailyReward>().front(); }
  std::string PopupText() {
    return Object("rewardPopup").Children()[1]->GetComponent<engine::UIText>()->text;
  }
  int64_t now = k2310;
};

// A new player starts with 1000 coins, so the first day's 50 make 1050. The balance is checked
// both in the store and in the menu's text, which the claim has to refresh as well.
TEST_F(MenuCalendar, AFreshInstallOpensTheCalendarAndPaysFiftyCoins) {
  MainMenuManager& menu = StartMenu();
  DailyReward& d = Calendar();
  EXPECT_TRUE(Shown(d.dailyRewardPanel));
  EXPECT_TRUE(Shown(d.claimButton));
  EXPECT_FALSE(Shown(d.closeButton));
  EXPECT_EQ(d.rewardButtons[0]->gameObject().GetComponent<engine::UIImage>()->color, d.activeColor);
  EXPECT_EQ(d.rewardButtons[1]->gameObject().GetComponent<engine::UIImage>()->color, d.lockedColor);

  d.ClaimReward();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1050);
  EXPECT_EQ(menu.totalCashHolder->text, "1050");
  EXPECT_TRUE(Shown(d.rewardPopup));
  EXPECT_EQ(PopupText(), "You Earned 50 Coins");
  EXPECT_EQ(store().GetInt(keys::RewardDay), 1);
  EXPECT_EQ(store().GetString(keys::LastClaim), std::to_string(now));
}

// Days 0 to 5 pay 50 * (day + 1) coins. Day 6 gives truck 3 and no coins if it is still locked, or
// 500 coins if it is owned; both ways the stored day returns to 0.
TEST_F(MenuCalendar, EachDayPaysItsRewardAndTheSequenceStartsAgainAfterTheTruck) {
  struct Case {
    int32_t day;
    bool truckOwned;
    int32_t coins;
    const char* message;  // "": no popup
    int32_t nextDay;
  } cases[] = {
      {0, false, 50, "You Earned 50 Coins", 1},
      {1, false, 100, "You Earned 100 Coins", 2},
      {2, false, 150, "You Earned 150 Coins", 3},
      {3, false, 200, "You Earned 200 Coins", 4},
      {4, false, 250, "You Earned 250 Coins", 5},
      {5, false, 300, "You Earned 300 Coins", 6},
      {6, false, 0, "You Earned A Truck, It has been delivered to your inventory!", 0},
      {6, true, 500, "You Earned 500 Coins", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("day {} truck owned {}", c.day, c.truckOwned));
    store().DeleteAll();
    store().SetInt(keys::RewardDay, c.day);
    store().SetInt(keys::VehicleLock(3), c.truckOwned ? 1 : 0);
    StartMenu();
    // Read after StartMenu, because the store was just emptied and the menu's start puts in the
    // opening balance. Read earlier, that balance would be counted as part of the reward.
    const int32_t before = store().GetInt(keys::TotalCash);
    Calendar().ClaimReward();
    EXPECT_EQ(store().GetInt(keys::TotalCash) - before, c.coins);
    // 1 means owned. Only day 6 may end with it set, whether the claim unlocked the truck or it
    // was owned already.
    EXPECT_EQ(store().GetInt(keys::VehicleLock(3)), c.day == 6 ? 1 : 0);
    EXPECT_EQ(PopupText(), c.message);
    EXPECT_EQ(store().GetInt(keys::RewardDay), c.nextDay);
  }
}

// The first day's 50 coins would go 40 past INT_MAX; the balance must stop there rather than wrap
// to a negative one.
TEST_F(MenuCalendar, CoinsStopAtTheLargestBalance) {
  store().SetInt(keys::TotalCash, INT_MAX - 10);
  StartMenu();
  Calendar().ClaimReward();
  EXPECT_EQ(store().GetInt(keys::TotalCash), INT_MAX);
}

// Missed days neither reset the sequence nor get skipped: day 3 still pays its 200 and day 4 is
// next.
TEST_F(MenuCalendar, AMonthAwayGivesTheNextRewardNotTheFirst) {
  store().SetInt(keys::RewardDay, 3);
  store().SetString(keys::LastClaim, std::to_string(now - 30 * kDay));
  StartMenu();
  Calendar().ClaimReward();
  EXPECT_EQ(PopupText(), "You Earned 200 Coins");
  EXPECT_EQ(store().GetInt(keys::RewardDay), 4);
}

// The claim stores day 3 at once, but the open calendar keeps showing day 2 as the current one,
// now in the next colour instead of active. Only a new visit reads day 3 from the store.
TEST_F(MenuCalendar, AfterAClaimTheCalendarReopensOnTheClaimedDayUntilTheNextVisit) {
  store().SetInt(keys::RewardDay, 2);
  store().SetString(keys::LastClaim, std::to_string(now - 2 * kDay));
  StartMenu();
  DailyReward& d = Calendar();
  d.ClaimReward();
  d.ClosePanel();
  EXPECT_FALSE(Shown(d.dailyRewardPanel));
  DailyReward::ShowDailyRewardPanel();
  EXPECT_TRUE(Shown(d.dailyRewardPanel));
  EXPECT_TRUE(Shown(d.closeButton));
  EXPECT_FALSE(Shown(d.claimButton));
  const auto color = [&](size_t b) { return d.rewardButtons[b]->gameObject().GetComponent<engine::UIImage>()->color; };
  EXPECT_EQ(color(1), d.claimedColor);
  EXPECT_EQ(color(2), d.nextToBeUnlockedColor);
  EXPECT_EQ(color(3), d.lockedColor);

  // The glowing day cannot claim a second time, nor can the others.
  const int32_t cash = store().GetInt(keys::TotalCash);
  // Clicks every day, the glowing one included, and compares with the balance taken after the real
  // claim.
  for (engine::UIButton* b : d.rewardButtons) b->Click();
  EXPECT_EQ(store().GetInt(keys::TotalCash), cash);

  // The next visit, the same day: nothing waits and the calendar stays shut.
  StartMenu();
  // StartMenu has made a new calendar, so it is looked up again; `d` belongs to the earlier visit.
  EXPECT_FALSE(Shown(Calendar().dailyRewardPanel));
  EXPECT_EQ(Calendar().day, 3);
  // Hiding a panel that is already shut has to go through quietly.
  DailyReward::HideDailyRewardPanel();
}

// The wrong day is clicked first, while the reward still waits; after a claim its click would do
// nothing anyway and the check would prove nothing.
TEST_F(MenuCalendar, TheWaitingDayClaimsLikeTheClaimButton) {
  StartMenu();
  DailyReward& d = Calendar();
  d.rewardButtons[1]->Click();  // not the day that waits
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1000);
  d.rewardButtons[0]->Click();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1050);
}

}  // namespace
}  // namespace menus_test
