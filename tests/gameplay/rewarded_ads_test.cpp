// The gameplay scene's rewarded ads through the ad manager and scripted
// networks: the double reward paid once per run whatever is pressed, the
// refill paid by an earned reward, and a reward earned after its scene is
// gone paying nothing.
#include <gtest/gtest.h>

#include "ads/ads_inapp_manager.h"
#include "engine/ui_button.h"
#include "gameplay_run.h"
#include "tests/ads/fake_sdk.h"

namespace {

namespace keys = core::keys;

class GameplayRewarded : public GameplayRun {
 protected:
  adfake::FakeSdk sdk;
  ads::AdsInappManager& manager = e.CreateObject("AdsInappManager").AddComponent<ads::AdsInappManager>();
  adfake::FakeRewarded& LastRewarded() { return *sdk.a.rewarded.back(); }
};

TEST_F(GameplayRewarded, TheDoubleRewardIsAskedForAndPaidOncePerRun) {
  store().SetInt(keys::TotalCash, 1000);
  Start(0);
  gm().LevelComplete();
  const int32_t afterComplete = store().GetInt(keys::TotalCash);
  gm().ShowDoubleReward();  // nothing loaded: tier 1 requested, 5 s wait
  ASSERT_EQ(sdk.a.rewarded.size(), 1u);
  Run(1.0);
  gm().ShowDoubleReward();  // pressed again during the wait
  gm().ShowDoubleReward();
  EXPECT_EQ(sdk.a.rewarded.size(), 1u);
  LastRewarded().Load();
  Run(4.1);
  EXPECT_EQ(LastRewarded().shows, 1);
  LastRewarded().Earn();
  LastRewarded().Earn();  // a second earned event pays nothing more
  const int32_t paid = store().GetInt(keys::TotalCash) - afterComplete;
  EXPECT_EQ(paid, gm().completeReward + gm().timeReward);
  LastRewarded().Close();  // nothing else loaded: a new tier-1 request
  LastRewarded().Load();
  gm().ShowDoubleReward();  // after the payout: nothing shown, nothing paid
  EXPECT_EQ(LastRewarded().shows, 0);
  EXPECT_EQ(store().GetInt(keys::TotalCash) - afterComplete, paid);
}

TEST_F(GameplayRewarded, AnEarnedRefillFillsTheTankAndTheRunGoesOn) {
  Start(0);
  Truck().fuelTank = 0.0f;
  e.Frame(kFrame);
  gm().FillFuelRewarded();
  LastRewarded().Load();
  Run(5.1);
  ASSERT_EQ(LastRewarded().shows, 1);
  LastRewarded().Earn();
  LastRewarded().Close();
  EXPECT_FLOAT_EQ(Truck().fuelTank, 50.0f);
  EXPECT_FALSE(gm().RewardedFuelPanel->ActiveSelf());
  Run(40.0);
  EXPECT_TRUE(gm().canFail);
}

// Either network: a reward earned after the level restarted behind the ad
// pays nothing into the new run.
TEST_F(GameplayRewarded, ARewardEarnedAfterItsSceneWasLeftPaysNothing) {
  for (const bool networkB : {false, true}) {
    SCOPED_TRACE(networkB ? "network B" : "network A");
    manager.networkBRewardedID = "b-reward";
    Start(0);
    Truck().fuelTank = 0.0f;
    e.Frame(kFrame);
    std::shared_ptr<adfake::FakeRewarded> shown;
    if (networkB) {
      manager.OnPlacementLoaded("b-reward");
      gm().FillFuelRewarded();  // loaded: shown at once
      ASSERT_EQ(sdk.b.shows.back(), "b-reward");
    } else {
      gm().FillFuelRewarded();
      LastRewarded().Load();
      Run(5.1);
      ASSERT_EQ(LastRewarded().shows, 1);
      shown = sdk.a.rewarded.back();
    }
    Start(0);  // the level restarted behind the ad
    Truck().fuelTank = 0.0f;
    e.Frame(kFrame);
    engine::LogCapture log;
    if (networkB) {
      sdk.b.Complete("b-reward", adnet::ShowCompletionState::Completed);
    } else {
      shown->Earn();
      shown->Close();
    }
    EXPECT_FLOAT_EQ(Truck().fuelTank, 0.0f);
    EXPECT_TRUE(gm().RewardedFuelPanel->ActiveSelf());
    EXPECT_TRUE(log.Contains("nothing is granted"));
  }
}

}  // namespace
