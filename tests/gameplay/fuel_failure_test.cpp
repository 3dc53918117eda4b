// Fuel, failure and rewarded recovery on the real gameplay scene: the
// out-of-fuel countdown (one per dry spell), rewarded refills with and
// without an ad manager, the two failure sequences with their times, one
// ending per run, and the double reward's arithmetic.
#include <gtest/gtest.h>

#include <climits>

#include "ads/ads_inapp_manager.h"
#include "tests/ads/fake_sdk.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_layout.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "gameplay_run.h"
#include "vehicle/fuel_station.h"
#include "vehicle/rollover_check.h"

namespace {

namespace keys = core::keys;

// Runs timed failure and reward scenarios against a freshly started level and checks panels,
// sounds, cash and the truck after exact amounts of game time. A scenario usually starts the
// level, triggers an ending or a dry tank through the game manager, then steps to one frame before
// a deadline and onto it, so an event that comes early fails as surely as one that comes late. The
// sound service and the ad manager are optional objects that a test adds for itself. Tests that
// loop and add them destroy them at the end of a pass, so that the next pass counts sounds from
// zero.
class FuelAndFailure : public GameplayRun {
 protected:
  // Empties the tank; the next physics step finds it dry.
  void RunDry() {
    // Setting the field alone triggers nothing: the frame that follows lets the game notice the
    // empty tank, so one frame of any countdown has begun when this returns.
    Truck().fuelTank = 0.0f;
    e.Frame(kFrame);
  }
  bool Shown(engine::GameObject* panel) { return panel->ActiveInHierarchy(); }
  ads::AdsInappManager& AddAdManager() {
    return e.CreateObject("AdsInappManager").AddComponent<ads::AdsInappManager>();
  }
  // Returns the marker's first child, the part that is switched on and off. The marker must exist
  // and have a child, since neither is checked.
  engine::GameObject& Overlay(const char* marker) { return *e.Find(marker)->Children().front(); }
};

TEST_F(FuelAndFailure, ADryTankShowsThePanelAtOnceLossAt35sAndFailsAt40s) {
  // Asking for the refill with no ad manager changes nothing: the tank stays dry.
  for (bool askForRefill : {false, true}) {
    AddSoundService();
    Start(0);
    RunDry();
    EXPECT_TRUE(Shown(gm().RewardedFuelPanel));
    EXPECT_EQ(Truck().fuelInput, 0.0f);
    // The waits add up from the dry frame: 10 s, then 25 s less one frame, then one frame make 35
    // s, and 5 s more make 40 s.
    Run(10.0);
    if (askForRefill) {
      gm().FillFuelRewarded();
      EXPECT_FALSE(gm().isTimeOver);
    }
    // The tank stays dry through hundreds of steps, so a countdown started per step would pile up
    // routines here.
    EXPECT_LE(e.scheduler.RoutineCount(&gm()), 1);  // one countdown, not one per step
    Run(25.0 - kFrame);
    EXPECT_EQ(Played("loss"), 0);
    Run(kFrame);  // 35 s
    EXPECT_EQ(Played("loss"), 1);
    EXPECT_FALSE(gm().canFail);
    Run(5.0 - kFrame);
    EXPECT_FALSE(Shown(gm().failPanel));
    Run(kFrame);  // 40 s
    EXPECT_TRUE(Shown(gm().failPanel));
    EXPECT_FALSE(Shown(gm().RewardedFuelPanel));  // never over the failed panel
    Run(2.0);
    EXPECT_FALSE(Shown(gm().RewardedFuelPanel));
    EXPECT_EQ(Played("loss"), 1);
    // The next pass expects zero losses again, so this pass's audio manager must go before
    // AddSoundService is called once more.
    e.DestroyImmediate(core::AudioManager::instance->gameObject());
  }
}

TEST_F(FuelAndFailure, ARewardedPayoutRefillsHalfATankAndNoFailureFollows) {
  AddSoundService();
  Start(0);
  // The engine is stopped by hand first, so finding it running after the payout shows that the
  // refill itself restarts it.
  Truck().KillEngine();
  RunDry();
  Run(10.0);
  gm().FuelIsRefilled();
  EXPECT_FLOAT_EQ(Truck().fuelTank, 50.0f);
  EXPECT_EQ(Truck().fuelInput, 1.0f);
  EXPECT_TRUE(Truck().EngineRunning());
  EXPECT_FALSE(Shown(gm().RewardedFuelPanel));
  EXPECT_FALSE(gm().isTimeOver);
  // Reaches 50 s after the tank ran dry, past both the 35 s loss and the 40 s panel of the
  // countdown that the payout cancelled.
  Run(40.0);
  EXPECT_EQ(Played("loss"), 0);
  EXPECT_FALSE(Shown(gm().failPanel));
  EXPECT_TRUE(gm().canFail);
}

TEST_F(FuelAndFailure, ALaterDrySpellGetsItsFull35Seconds) {
  AddSoundService();
  Start(0);
  RunDry();  // dry at 0
  Run(10.0);
  gm().FuelIsRefilled();  // paid out at 10
  Run(20.0);
  // Taken before RunDry so that the frame RunDry spends is subtracted from the 34.9 s wait below.
  const double second = e.time.time;
  RunDry();  // dry again at 30
  EXPECT_TRUE(Shown(gm().RewardedFuelPanel));
  // A countdown left over from the first spell would end at 35 s, only 5 s into this one, so it
  // would show up as an early loss.
  Run(34.9 - (e.time.time - second));
  EXPECT_EQ(Played("loss"), 0);  // the first spell's countdown is gone
  EXPECT_TRUE(gm().canFail);
  Run(0.1 + kFrame);
  EXPECT_EQ(Played("loss"), 1);
  Run(5.0);
  EXPECT_TRUE(Shown(gm().failPanel));
  EXPECT_FALSE(Shown(gm().RewardedFuelPanel));
}

TEST_F(FuelAndFailure, AnObstacleOnTheGroundAlertsAfter1sAndFailsAfter5s) {
  AddSoundService();
  store().SetInt(keys::TotalCash, 1234);
  Start(0);
  gm().ObstacleTouchGroundFailed();
  EXPECT_EQ(Played("loss"), 1);
  EXPECT_EQ(e.platform.vibrations, 1);
  gm().ObstacleTouchGroundFailed();  // a second contact
  RunDry();                          // and a dry tank afterwards
  EXPECT_EQ(Played("loss"), 1);
  EXPECT_EQ(e.platform.vibrations, 1);
  EXPECT_FALSE(Shown(gm().RewardedFuelPanel));
  // RunDry has already used one frame since the contact, so two frames are taken off to stop one
  // frame short of 1 s.
  Run(1.0 - 2 * kFrame);
  EXPECT_FALSE(Shown(gm().AlertPanel));
  Run(kFrame);  // 1 s
  EXPECT_TRUE(Shown(gm().AlertPanel));
  Run(4.0 - kFrame);
  EXPECT_FALSE(Shown(gm().failPanel));
  Run(kFrame);  // 5 s
  EXPECT_TRUE(Shown(gm().failPanel));
  EXPECT_TRUE(Shown(gm().AlertPanel));  // stays under the failed panel
  EXPECT_EQ(gm().failTotalAmountText->text, "1234");
  // The failed panel shows the balance, but failing neither pays nor costs anything.
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1234);
  EXPECT_FALSE(Truck().EngineRunning());
  EXPECT_FALSE(gm().rain->ActiveSelf());
  EXPECT_FALSE(gm().backgroundSound->ActiveSelf());
  EXPECT_TRUE(Shown(gm().loadingPanel));  // the interstitial's second
  Run(1.0);
  EXPECT_FALSE(Shown(gm().loadingPanel));
  EXPECT_EQ(Played("loss"), 1);
}

TEST_F(FuelAndFailure, TheFailedPanelSaysWhyTheLevelFailed) {
  struct Case {
    const char* why;
    std::function<void()> fail;
  } cases[] = {
      {"You ran out of fuel.", [this] { RunDry(); }},
      {"The roadside load fell to the ground.", [this] { gm().ObstacleTouchGroundFailed(); }},
      {"The truck rolled over.", [this] { gm().playerClone->GetComponent<vehicle::RolloverCheck>()->onRolledOver(); }},
  };
  for (const Case& c : cases) {
    Start(0);
    c.fail();
    // The limit has to cover the slowest case, the dry tank, whose panel takes 40 s; the loop
    // stops as soon as the panel is up.
    RunUntil([&] { return Shown(gm().failPanel); }, 45.0);
    ASSERT_TRUE(Shown(gm().failPanel)) << c.why;
    EXPECT_EQ(gm().failReasonText->text, c.why);
    EXPECT_TRUE(gm().failReasonText->gameObject().ActiveInHierarchy());
  }
  // The alert stays on under the failed panel, which hides it whole.
  EXPECT_EQ(gm().failPanel->GetComponent<engine::UIRect>()->color.a, 1.0f);
}

TEST_F(FuelAndFailure, TheFuelPopupReadsDownFromItsHeadingToItsOkButton) {
  // Full alpha matters because the alert panel is not switched off when the failed panel comes up.
  Start(0);
  // Layout y grows downwards, so a smaller top edge means higher on the screen.
  const auto top = [&](const char* name) { return engine::LayoutRect(*e.Find(name)).min.y; };
  EXPECT_LT(top("popupHeading"), top("popupMessage"));
  EXPECT_LT(top("popupMessage"), top("ClosePopup"));
}

TEST_F(FuelAndFailure, TheOutOfFuelPanelCountsDownTheSecondsLeft) {
  Start(0);
  RunDry();
  EXPECT_EQ(gm().fuelCountdownText->text, "35 s left");
  Run(10.0);
  EXPECT_EQ(gm().fuelCountdownText->text, "25 s left");
  // 34.5 s have now passed and half a second is left, which reads as 1: the display rounds up and
  // does not show 0 while time remains.
  Run(24.5);
  EXPECT_EQ(gm().fuelCountdownText->text, "1 s left");
  EXPECT_TRUE(gm().fuelCountdownText->gameObject().ActiveInHierarchy());
}

TEST_F(FuelAndFailure, TheFuelGaugeTurnsAmberThenRedAsTheTankRunsLow) {
  Start(0);
  struct Case {
    float tank;
    // The samples pin the colour changes only loosely: green to amber lies between 30 and 20,
    // amber to red between 11 and 8.
    const char* looks;
  } cases[] = {{100.0f, "green"}, {30.0f, "green"}, {20.0f, "amber"}, {11.0f, "amber"}, {8.0f, "red"}, {0.5f, "red"}};
  for (const Case& c : cases) {
    Truck().fuelTank = c.tank;
    Run(kFrame);
    const glm::vec4 colour = gm().fuelGuage->color;
    // Tested in order, with a gap between the amber and red limits on green; a colour in no band
    // becomes "other", so a mismatch prints a readable name.
    const char* looks = colour.g > 0.8f && colour.r < 0.5f ? "green" : colour.r > 0.8f && colour.g > 0.5f ? "amber"
                        : colour.r > 0.8f && colour.g < 0.3f                                       ? "red"
                                                                                                   : "other";
    EXPECT_STREQ(looks, c.looks) << c.tank;
  }
}

TEST_F(FuelAndFailure, TheRefillButtonIsNeverShownOverAnEndedRun) {
  for (bool completed : {false, true}) {
    Start(0);
    std::vector<vehicle::FuelStation*> stations;
    gm().levelClone->GetComponentsInChildren(stations);
    const glm::vec3 station = stations.front()->gameObject().Position();
    PlaceTruck(station);
    RunUntil([&] { return gm().refillButton->ActiveSelf(); }, 1.0);
    ASSERT_TRUE(gm().refillButton->ActiveSelf());
    if (completed)
      gm().LevelComplete();
    else
      gm().LevelFail();
    // No frame has run since the ending, so the button must be hidden by the ending call itself
    // and not by a later update.
    EXPECT_FALSE(gm().refillButton->ActiveSelf()) << completed;
    // Driving out and back in does not bring it back either.
    PlaceTruck(station + glm::vec3(0.0f, 0.0f, 40.0f));
    // Gives the physics time to register the truck leaving, so that the next placement counts as a
    // new entry.
    Run(0.5);
    PlaceTruck(station);
    Run(6.0);
    EXPECT_FALSE(gm().refillButton->ActiveSelf()) << completed;
  }
}

TEST_F(FuelAndFailure, APlainFailureShowsTheFailedPanelAfter5sOnce) {
  AddSoundService();
  Start(0);
  gm().LevelFail();
  gm().LevelFail();
  // The run has already ended, so this contact adds no second loss sound, no vibration and no
  // alert panel.
  gm().ObstacleTouchGroundFailed();
  EXPECT_EQ(Played("loss"), 1);
  EXPECT_EQ(e.platform.vibrations, 0);
  Run(5.0 - kFrame);
  EXPECT_FALSE(Shown(gm().failPanel));
  Run(kFrame);
  EXPECT_TRUE(Shown(gm().failPanel));
  EXPECT_FALSE(Shown(gm().AlertPanel));
}

TEST_F(FuelAndFailure, ACompletionAfterAFailurePaysAndShowsNothing) {
  AddSoundService();
  store().SetInt(keys::TotalCash, 100);
  Start(0);
  gm().LevelFail();
  Run(2.0);
  gm().LevelComplete();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 100);
  EXPECT_EQ(store().GetInt(keys::UnlockedLevels), 0);
  EXPECT_FALSE(Shown(gm().completePanel));
  EXPECT_EQ(Played("victory"), 0);
  // With the 2 s before it this makes 5 s, so the late completion has not disturbed the failure
  // already under way.
  Run(3.0);
  EXPECT_TRUE(Shown(gm().failPanel));
}

TEST_F(FuelAndFailure, AFailureAfterACompletionNeverCoversTheCompletePanel) {
  const std::function<void()> failures[] = {
      [this] { gm().LevelFail(); },
      [this] { gm().ObstacleTouchGroundFailed(); },
      [this] { RunDry(); },
      // The double reward asked for while no rewarded ad comes within 5 s.
      [this] {
        // Created inside this case only, so the other three run without an ad manager.
        AddAdManager();
        gm().ShowDoubleReward();
      },
  };
  for (const auto& fail : failures) {
    AddSoundService();
    Start(0);
    gm().LevelComplete();
    fail();
    // Long enough for the slowest failure, the 40 s of a dry tank, to show itself if the
    // completion had not blocked it.
    Run(45.0);
    EXPECT_TRUE(Shown(gm().completePanel));
    EXPECT_FALSE(Shown(gm().failPanel));
    EXPECT_FALSE(Shown(gm().AlertPanel));
    EXPECT_FALSE(Shown(gm().RewardedFuelPanel));
    EXPECT_EQ(Played("loss"), 0);
    e.DestroyImmediate(core::AudioManager::instance->gameObject());
    if (ads::AdsInappManager::instance) e.DestroyImmediate(ads::AdsInappManager::instance->gameObject());
  }
}

TEST_F(FuelAndFailure, WithoutAnAdManagerTheRewardButtonsOnlyNoteTheReward) {
  Start(0);
  RunDry();
  gm().FillFuelRewarded();
  EXPECT_FALSE(gm().isTimeOver);
  EXPECT_EQ(store().GetString(keys::Reward), "");  // nothing asked of an ad manager
  gm().LevelComplete();
  gm().ShowDoubleReward();
  // Unlike the refill request, the double reward is noted in the store even with no ad manager to
  // act on it.
  EXPECT_EQ(store().GetString(keys::Reward), "DoubleCoins");
  EXPECT_FALSE(Overlay("LoadingAdPanel").ActiveSelf());
  // Outlasts the 5 s of loading and the 2 s of the no-ad overlay that a request with an ad manager
  // goes through.
  Run(8.0);
  EXPECT_FALSE(Overlay("NoAdPanel").ActiveSelf());
}

TEST_F(FuelAndFailure, NoRewardedAdWithin5sShowsTheNoAdOverlayAndFails) {
  AddSoundService();
  AddAdManager();
  Start(0);
  RunDry();
  gm().FillFuelRewarded();
  EXPECT_EQ(store().GetString(keys::Reward), "RefillFuel");
  EXPECT_TRUE(Overlay("LoadingAdPanel").ActiveSelf());
  Run(5.0 - kFrame);
  EXPECT_TRUE(Overlay("LoadingAdPanel").ActiveSelf());
  EXPECT_EQ(Played("loss"), 0);
  Run(kFrame);  // 5 s: the switch
  EXPECT_FALSE(Overlay("LoadingAdPanel").ActiveSelf());
  EXPECT_TRUE(Overlay("NoAdPanel").ActiveSelf());
  // The failure starts here, when the ad search gives up, and not at the 35 s of the dry-tank
  // countdown.
  EXPECT_EQ(Played("loss"), 1);
  Run(2.0);
  EXPECT_FALSE(Overlay("NoAdPanel").ActiveSelf());
  // The overlay's 2 s and these 3 s together make the usual 5 s between the loss and the failed
  // panel.
  Run(3.0 - kFrame);
  EXPECT_FALSE(Shown(gm().failPanel));
  Run(kFrame);  // 10 s: 5 s after the loss
  EXPECT_TRUE(Shown(gm().failPanel));
}

TEST_F(FuelAndFailure, AReadyRewardedAdIsShownAndItsPayoutSavesTheRun) {
  ads::AdsInappManager& manager = AddAdManager();
  auto ad = std::make_shared<adfake::FakeRewarded>();
  ad->loaded = true;
  // Set before the refill is asked for, because a loaded ad skips the loading overlay and its 5 s
  // wait.
  manager.rewardedAd2 = ad;
  Start(0);
  RunDry();
  gm().FillFuelRewarded();
  EXPECT_FALSE(Overlay("LoadingAdPanel").ActiveSelf());
  gm().FuelIsRefilled();  // the ad manager's payout of "RefillFuel"
  Run(40.0);
  EXPECT_FALSE(Shown(gm().failPanel));
  EXPECT_TRUE(gm().canFail);
}

TEST_F(FuelAndFailure, TheDoubleRewardPaysTheLevelRewardAgainOnce) {
  struct Case {
    int32_t cash, wantAfterComplete, wantAfterDouble;
  } cases[] = {{1000, 1700, 2400}, {INT_MAX - 1000, INT_MAX - 300, INT_MAX}};
  for (const Case& c : cases) {
    AddSoundService();
    store().SetInt(keys::TotalCash, c.cash);
    Start(0);
    gm().LevelComplete();
    EXPECT_EQ(store().GetInt(keys::TotalCash), c.wantAfterComplete);
    engine::LogCapture log;
    gm().EarnedDoubleCoins();
    EXPECT_TRUE(log.Contains("Earned"));
    EXPECT_EQ(store().GetInt(keys::TotalCash), c.wantAfterDouble);
    // The texts show the doubled parts, 1000 and 400, which make the 1400 gained in the first
    // case. They read the same when the balance is capped.
    EXPECT_EQ(gm().levelRewardText->text, "1000");
    EXPECT_EQ(gm().timeRewardText->text, "400");
    EXPECT_EQ(gm().completeTotalAmountText->text, std::to_string(c.wantAfterDouble));
    EXPECT_FALSE(gm().completeDoubleReward->GetComponent<engine::UIButton>()->interactable);
    EXPECT_EQ(Played("victory"), 2);
    e.DestroyImmediate(core::AudioManager::instance->gameObject());
  }
}

TEST_F(FuelAndFailure, PausedTimeHoldsEveryCountdown) {
  AddSoundService();
  Start(0);
  RunDry();
  Run(30.0);
  gm().LevelPause();
  // Without the pause this would reach 50 s and sound the loss; held at 30 s, the countdown still
  // needs its last 5 s after resuming.
  Run(20.0);
  EXPECT_EQ(Played("loss"), 0);
  gm().LevelResume();
  Run(5.0 + kFrame);
  EXPECT_EQ(Played("loss"), 1);
}

}  // namespace
