// The menu's rewarded coins through the ad manager and scripted networks:
// what each value under "Reward" pays when a rewarded ad earns it.
#include "ads/ads_inapp_manager.h"
#include "tests/ads/fake_sdk.h"
#include "tests/menus/menu_fixture.h"

namespace menus_test {
namespace {

class RewardedCoins : public MenuFixture {
 protected:
  adfake::FakeSdk sdk;
  // The splash scene's ad manager, talking to the scripted networks.
  ads::AdsInappManager& Manager() {
    if (engine::GameObject* house = e.Find("HouseAds")) e.DestroyImmediate(*house);
    adnet::Installed() = {&sdk.a, &sdk.b};
    return *ads::AdsInappManager::instance;
  }
};

TEST_F(RewardedCoins, EachRewardValuePaysWhatItNames) {
  struct Case {
    const char* reward;
    int32_t paid;
  } cases[] = {
      {"Coins200", 200}, {"Coins100", 100}, {"coins200", 0}, {"Coins200 ", 0},
      {"DoubleCoins", 0}, {"RefillFuel", 0}, {"", 0},  // no gameplay controller here
  };
  StartMenu();
  ads::AdsInappManager& ads = Manager();
  for (const Case& c : cases) {
    const int32_t before = store().GetInt(keys::TotalCash);
    store().SetString(keys::Reward, c.reward);
    ads.RequestAdmobRewardedAd();
    sdk.a.rewarded.back()->Load();
    ads.ShowRewardedAd();
    sdk.a.rewarded.back()->Earn();
    sdk.a.rewarded.back()->Close();
    EXPECT_EQ(store().GetInt(keys::TotalCash) - before, c.paid) << c.reward;
    EXPECT_EQ(store().GetString(keys::Reward), c.reward);  // never cleared
  }
}

TEST_F(RewardedCoins, TheTwoMenuButtonsPay200And100) {
  MainMenuManager& menu = StartMenu();
  Manager();
  const int32_t before = store().GetInt(keys::TotalCash);
  menu.ShowRewardedAd();  // nothing loaded: the 5 s wait
  sdk.a.rewarded.back()->Load();
  Run(5.1);
  sdk.a.rewarded.back()->Earn();
  sdk.a.rewarded.back()->Close();
  EXPECT_EQ(store().GetInt(keys::TotalCash), before + 200);
  sdk.a.rewarded.back()->Load();  // the close asked for the next one
  menu.CoinsRewardedAd();
  sdk.a.rewarded.back()->Earn();
  EXPECT_EQ(store().GetInt(keys::TotalCash), before + 300);
}

}  // namespace
}  // namespace menus_test
