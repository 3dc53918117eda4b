// Main menu tests on the real menu scene: first-run values, the level
// buttons and their lock, the developer switches, coins, the back key,
// panel changes and their waits, the rewarded-coin buttons with and
// without an ad manager, the web pages, the exit confirmation and the
// splash screen in front of it all.
#include <climits>
#include <fmt/format.h>
#include <functional>

#include "ads/ads_inapp_manager.h"
#include "engine/ui_text.h"
#include "scenes/level_file.h"
#include "tests/ads/fake_sdk.h"
#include "engine/ui_rect.h"
#include "scenes/trucks.h"
#include "tests/menus/menu_fixture.h"

namespace menus_test {
namespace {

using MainMenu = MenuFixture;

// The store starts without a balance, so the menu itself has to write the 1000 coins and the
// ownership of truck 0 before it shows anything that depends on them.
TEST_F(MainMenu, FreshInstallShowsTheFirstRunValues) {
  MainMenuManager& menu = StartMenu();
  EXPECT_EQ(MainMenuManager::instance, &menu);
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1000);
  EXPECT_EQ(menu.totalCashHolder->text, "1000");
  EXPECT_EQ(store().GetInt(keys::VehicleLock(0)), 1);
  EXPECT_EQ(InteractableLevels(menu), std::vector<int>{0});
  EXPECT_EQ(TintedLevels(menu), std::vector<int>{0});

  EXPECT_TRUE(Shown(menu.mainMenuPanel));
  for (auto* hidden : {menu.levelSelectionPanel, menu.vehicleSelectionPanel, menu.settingsPanel, menu.exitPanel,
                       menu.loadingPanel, menu.notEnoughMoneyPanel})
    EXPECT_FALSE(hidden->ActiveSelf()) << hidden->name;

  // Truck 0 is on display, owned; the start's NextVehicle played one click.
  EXPECT_EQ(menu.vehicleIndex, 0);
  // Both sides are bools, so this checks that truck 0 is active and that the others are not.
  for (size_t i = 0; i < menu.vehicles.size(); ++i) EXPECT_EQ(menu.vehicles[i]->ActiveSelf(), i == 0) << i;
  EXPECT_TRUE(menu.vehicleSelectButton->ActiveSelf());
  EXPECT_FALSE(menu.vehicleLockButton->ActiveSelf());
  EXPECT_EQ(menu.vehiclePrice->text, "");
  EXPECT_EQ(Clicks(), 1);

  auto* music = menu.music->GetComponent<engine::AudioSource>();
  EXPECT_FALSE(music->mute);
  EXPECT_TRUE(music->IsPlaying());
}

TEST_F(MainMenu, EachLevelButtonShowsTheLevelsNameAndTheLengthOfItsRoad) {
  MainMenuManager& menu = StartMenu();
  // The count is asserted, not just expected, because the loop below indexes twenty entries.
  ASSERT_EQ(menu.levels.size(), 20u);
  // A button without the named child gives "(none)", which fails the comparison with a readable
  // text instead of dereferencing null.
  const auto text = [&](int i, const char* child) {
    engine::GameObject* o = menu.levels[static_cast<size_t>(i)]->FindChild(child);
    return o ? o->GetComponent<engine::UIText>()->text : std::string("(none)");
  };
  for (int i = 0; i < 20; ++i) {
    const scenes::LevelFile file = scenes::LoadLevel(i);
    EXPECT_EQ(text(i, "levelName"), file.name) << i;
    // The road length is in metres and the label in kilometres with one decimal, so a road of 3870
    // m would read "3.9 km".
    EXPECT_EQ(text(i, "levelLength"), fmt::format("{:.1f} km", file.road->Length() / 1000.0f)) << i;
  }
  // The loop takes its expected texts from the same level files the menu shows. These two fixed
  // values also catch a change in the files themselves.
  EXPECT_EQ(text(0, "levelName"), "Meadow Lane");
  EXPECT_EQ(text(19, "levelLength"), "3.9 km");
}

TEST_F(MainMenu, StoredMusicOffMutesTheMenuMusic) {
  // The stored value is inverted from what the key suggests: 1 mutes the music and 0 lets it play.
  store().SetInt(keys::Music, 1);
  EXPECT_TRUE(StartMenu().music->GetComponent<engine::AudioSource>()->mute);
  store().SetInt(keys::Music, 0);
  EXPECT_FALSE(StartMenu().music->GetComponent<engine::AudioSource>()->mute);
}

TEST_F(MainMenu, LevelButtonsOpenUpToUnlockedLevelsAndTintTheNewest) {
  // The stored number is the index of the newest open level, not a count: 3 opens buttons 0 to 3
  // and tints button 3. With 20 all twenty buttons are open, but there is no button 20 to tint,
  // hence -1.
  struct Case {
    int32_t stored;
    int lastOpen;   // buttons 0..lastOpen are interactable
    int tinted;     // -1: none
    bool complaint; // a damaged value is logged
  } cases[] = {
      {0, 0, 0, false},   {3, 3, 3, false},   {19, 19, 19, false},  {20, 19, -1, false},
      {INT_MAX, 19, -1, false},  // a huge stored value ends at the last button
      {-5, 0, 0, true},    {INT_MIN, 0, 0, true},  // a damaged negative value counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store().SetInt(keys::UnlockedLevels, c.stored);
    // The capture has to exist before the menu starts, because the lines checked below are written
    // during the start.
    engine::LogCapture log;
    MainMenuManager& menu = StartMenu();
    EXPECT_EQ(InteractableLevels(menu), Range(0, c.lastOpen));
    EXPECT_EQ(TintedLevels(menu), c.tinted < 0 ? std::vector<int>{} : std::vector<int>{c.tinted});
    // The log line holds the number of buttons followed by the raw stored value, so a damaged -5
    // appears as "20 -5" and not as the 0 it is counted as.
    EXPECT_TRUE(log.Contains(fmt::format("20 {}", c.stored)));
    // There is one such line for each opened button: a stored 3 gives four of them, for buttons 0
    // to 3.
    EXPECT_EQ(log.Count("interactable"), c.lastOpen + 1);
    EXPECT_EQ(log.Contains("counting it as 0"), c.complaint);
    EXPECT_EQ(store().GetInt(keys::UnlockedLevels), c.stored);  // the menu only reads it
  }
}

// With 2 stored, buttons 0 to 2 are open and 3 is the first locked one, which makes 3 the button
// to try.
TEST_F(MainMenu, LockedLevelsAreShadedAndDoNotStartAnything) {
  store().SetInt(keys::UnlockedLevels, 2);
  MainMenuManager& menu = StartMenu();
  menu.GotoLevelSelection();
  // The level panel comes two seconds after the call, so 2.1 seconds gets just past the wait. The
  // lock marks are checked with ActiveInHierarchy and need their panel up.
  Run(2.1);
  ASSERT_TRUE(Shown(menu.levelSelectionPanel));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(menu.levels[i]->FindChild("Lock")->ActiveSelf(), i > 2) << i;
    // The locked ones say so on their shade.
    EXPECT_EQ(menu.levels[i]->FindChild("Lock")->FindChild("LockMark")->ActiveInHierarchy(), i > 2) << i;
  }

  // Click reports false for a button that is not interactable. The two checks after it make sure
  // that the handler did not run either: no level was stored and no loading screen came up.
  EXPECT_FALSE(menu.levels[3]->GetComponent<engine::UIButton>()->Click());
  EXPECT_FALSE(store().HasKey(keys::SelectedLevel));
  EXPECT_FALSE(Shown(menu.loadingPanel));
}

// The first-run 1000 depends on whether the key is present, not on its value. A player who has
// spent everything has a stored 0 and must not be given new coins at the next start.
TEST_F(MainMenu, APresentBalanceIsKeptAtEveryStartEvenAtZero) {
  for (int32_t cash : {0, 5, INT_MAX}) {
    store().SetInt(keys::TotalCash, cash);
    MainMenuManager& menu = StartMenu();
    EXPECT_EQ(store().GetInt(keys::TotalCash), cash);
    EXPECT_EQ(menu.totalCashHolder->text, std::to_string(cash));
  }
}

TEST_F(MainMenu, DeveloperSwitchesRunInOrderWithTheClearLast) {
  store().SetInt(keys::UnlockedLevels, 2);
  store().SetInt(keys::TotalCash, 300);
  auto& dev = menus::DeveloperSwitches::Current();
  // All four switches are on at once, with 5000 as the money to give. The stored 2 and 300 above
  // are there to tell old values from those the switches write.
  dev = {5000, true, true, true};
  MainMenuManager& menu = StartMenu();

  // Every switch ran, and then the store was cleared under them.
  for (const char* key : {keys::TotalCash, keys::UnlockedLevels, "VehicleLock0", "VehicleLock3"})
    EXPECT_FALSE(store().HasKey(key)) << key;
  // The balance is shown after the clear, when the missing key reads as 0. Neither the 5000 nor
  // the first-run 1000 is put back during this start.
  EXPECT_EQ(menu.totalCashHolder->text, "0");
  // The buttons were opened before the clear and are not refreshed after it, so all twenty stay
  // open although UnlockedLevels is gone from the store.
  EXPECT_EQ(InteractableLevels(menu), Range(0, 19));
  EXPECT_EQ(TintedLevels(menu), (std::vector<int>{2, 19}));  // the first refresh's tint stays
  // For the rest of this visit truck 0 shows as locked with its price.
  EXPECT_TRUE(menu.vehicleLockButton->ActiveSelf());
  // The clear also took VehicleLock0, the key that marks truck 0 as owned, so the lock check
  // offers it for sale like a truck never bought.
  EXPECT_FALSE(menu.vehicleSelectButton->ActiveSelf());
  EXPECT_EQ(menu.vehiclePrice->text, std::to_string(scenes::kTrucks[0].price));

  // With the switches off, the emptied store makes the next start a first run again: truck 0
  // owned, 1000 coins and level 0 open.
  dev = {};
  MainMenuManager& next = StartMenu();
  EXPECT_EQ(store().GetInt(keys::VehicleLock(0)), 1);
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1000);
  EXPECT_EQ(InteractableLevels(next), std::vector<int>{0});
}

// The switch sets the balance and does not add to it: 42 becomes 5000, not 5042. Coins earned
// during a visit count on top, giving 5700, but the next start sets 5000 again.
TEST_F(MainMenu, GiveMoneyReplacesTheBalanceAtEveryStart) {
  menus::DeveloperSwitches::Current().giveMoney = 5000;
  store().SetInt(keys::TotalCash, 42);
  MainMenuManager& menu = StartMenu();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 5000);
  menu.AddMoney(700);
  EXPECT_EQ(store().GetInt(keys::TotalCash), 5700);
  StartMenu();
  EXPECT_EQ(store().GetInt(keys::TotalCash), 5000);
}

// Truck 0 is owned after a plain start as well, so the loop over the whole list is what shows that
// the switch worked.
TEST_F(MainMenu, UnlockAllVehiclesAtStartOwnsEveryTruckBeforeOneIsOnDisplay) {
  menus::DeveloperSwitches::Current().unlockAllVehicles = true;
  MainMenuManager& menu = StartMenu();
  for (int i = 0; i < static_cast<int>(menu.vehicles.size()); ++i) EXPECT_EQ(store().GetInt(keys::VehicleLock(i)), 1);
  EXPECT_EQ(menu.vehicleIndex, 0);
  EXPECT_TRUE(menu.vehicleSelectButton->ActiveSelf());

  // With no truck on display the lock check leaves the panel alone.
  menu.vehicleIndex = -1;
  // The panel is put into a state that no real check would leave, with the select button hidden
  // and a made-up price text, so that any write by CheckVehicleLock would show.
  menu.vehicleSelectButton->SetActive(false);
  menu.vehiclePrice->text = "unchanged";
  menu.CheckVehicleLock();
  EXPECT_FALSE(menu.vehicleSelectButton->ActiveSelf());
  EXPECT_FALSE(menu.vehicleLockButton->ActiveSelf());
  EXPECT_EQ(menu.vehiclePrice->text, "unchanged");
}

TEST_F(MainMenu, AddMoneyShowsTheNewBalanceAtOnceAndSaturates) {
  // The sum stops at the ends of the 32-bit range instead of wrapping: INT_MAX - 100 plus 200
  // would be 100 too high and gives INT_MAX. A balance below zero is allowed, as 100 - 300 = -200
  // shows.
  struct Case {
    int32_t cash, amount, want;
  } cases[] = {{1000, 200, 1200}, {INT_MAX - 100, 200, INT_MAX}, {100, -300, -200}, {INT_MIN + 5, -10, INT_MIN}};
  MainMenuManager& menu = StartMenu();
  const int clicks = Clicks();
  for (const Case& c : cases) {
    // The balance is changed in the store without telling the menu, so AddMoney has to add to the
    // stored number and not to the one on display.
    store().SetInt(keys::TotalCash, c.cash);
    menu.AddMoney(c.amount);
    EXPECT_EQ(store().GetInt(keys::TotalCash), c.want) << c.cash << " + " << c.amount;
    EXPECT_EQ(menu.totalCashHolder->text, std::to_string(c.want));
  }
  EXPECT_EQ(Clicks(), clicks);
}

TEST_F(MainMenu, BackKeyOpensTheExitConfirmationFromTheMainPanelOnly) {
  // Each case brings a fresh menu into one state. Run(2.1) goes past the two-second wait to the
  // finished panel, while Run(0.5) stops in the middle of the change, when the loading screen is
  // up.
  struct Case {
    const char* state;
    std::function<void(MainMenuManager&)> enter;
    bool opens;
  } cases[] = {
      {"main panel", [](MainMenuManager&) {}, true},
      {"settings over the main panel", [](MainMenuManager& m) { m.GotoSettings(); }, true},
      {"exit already open", [](MainMenuManager& m) { m.OpenExit(); }, false},
      {"level panel", [this](MainMenuManager& m) { m.GotoLevelSelection(); Run(2.1); }, false},
      {"truck panel", [this](MainMenuManager& m) { m.GotoVehicleSelection(); Run(2.1); }, false},
      {"on the way to the trucks", [this](MainMenuManager& m) { m.GotoVehicleSelection(); Run(0.5); }, false},
      // The main panel stays up behind the loading screen until the level panel comes.
      {"on the way to the levels", [this](MainMenuManager& m) { m.GotoLevelSelection(); Run(0.5); }, false},
      {"a level starting", [this](MainMenuManager& m) { m.LevelSelect(0); Run(0.5); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    MainMenuManager& menu = StartMenu();
    c.enter(menu);
    // The exit panel can be open already, and then the key must neither close it nor click again.
    // The expected state is therefore open if the key opens it or if it was open before.
    const bool wasOpen = menu.exitPanel->ActiveSelf();
    const int clicks = Clicks();
    // The key is only queued here; the menu gets it in the frame that follows.
    e.input.QueueBack();
    e.Frame(kFrame);
    EXPECT_EQ(menu.exitPanel->ActiveSelf(), c.opens || wasOpen);
    // Opening by the key plays one click, although a direct call of OpenExit is silent. The count
    // is taken after entering the state, so clicks made on the way there do not matter.
    EXPECT_EQ(Clicks(), clicks + (c.opens ? 1 : 0));
    // A second press changes nothing.
    e.input.QueueBack();
    e.Frame(kFrame);
    EXPECT_EQ(menu.exitPanel->ActiveSelf(), c.opens || wasOpen);
    EXPECT_EQ(Clicks(), clicks + (c.opens ? 1 : 0));
  }
}

TEST_F(MainMenu, TruckPanelComesAfterTwoSecondsBehindTheLoadingScreen) {
  MainMenuManager& menu = StartMenu();
  // Settings are opened first to check that the change of panels closes them too.
  menu.GotoSettings();
  const int clicks = Clicks();
  menu.GotoVehicleSelection();
  EXPECT_TRUE(Shown(menu.loadingPanel));
  // On the way to the trucks the main panel goes at once, unlike on the way to the levels, where
  // it stays until the wait is over.
  EXPECT_FALSE(Shown(menu.mainMenuPanel));
  // 1.9 and then 0.2 seconds lie on either side of the two-second wait, with enough room that
  // frame rounding does not decide the result.
  Run(1.9);
  EXPECT_TRUE(Shown(menu.loadingPanel));
  EXPECT_FALSE(menu.vehicleSelectionPanel->ActiveSelf());
  // The click belongs to the arrival of the panel, not to the call: none is heard during the wait
  // and one at its end.
  EXPECT_EQ(Clicks(), clicks);
  Run(0.2);
  EXPECT_FALSE(Shown(menu.loadingPanel));
  EXPECT_TRUE(Shown(menu.vehicleSelectionPanel));
  EXPECT_FALSE(menu.settingsPanel->ActiveSelf());
  EXPECT_FALSE(menu.levelSelectionPanel->ActiveSelf());
  EXPECT_EQ(Clicks(), clicks + 1);
}

TEST_F(MainMenu, LevelPanelFromTheMainPanelHidesTheMainPanelOnlyAtTheEnd) {
  MainMenuManager& menu = StartMenu();
  const int clicks = Clicks();
  menu.GotoLevelSelection();
  EXPECT_TRUE(Shown(menu.loadingPanel));
  Run(1.9);
  // ActiveSelf shows that the panel itself is still switched on during the wait, even with the
  // loading screen up.
  EXPECT_TRUE(menu.mainMenuPanel->ActiveSelf());
  EXPECT_FALSE(menu.levelSelectionPanel->ActiveSelf());
  Run(0.2);
  EXPECT_FALSE(menu.mainMenuPanel->ActiveSelf());
  EXPECT_TRUE(Shown(menu.levelSelectionPanel));
  EXPECT_FALSE(menu.loadingPanel->ActiveSelf());
  EXPECT_EQ(Clicks(), clicks + 1);

  menu.GotoMainMenu();  // at once, with a click
  EXPECT_TRUE(Shown(menu.mainMenuPanel));
  EXPECT_FALSE(menu.levelSelectionPanel->ActiveSelf());
  EXPECT_EQ(Clicks(), clicks + 2);
}

TEST_F(MainMenu, SettingsOpenOverTheMainPanel) {
  MainMenuManager& menu = StartMenu();
  const int clicks = Clicks();
  menu.GotoSettings();
  EXPECT_TRUE(Shown(menu.settingsPanel));
  EXPECT_TRUE(Shown(menu.mainMenuPanel));
  EXPECT_EQ(Clicks(), clicks + 1);
  menu.GotoMainMenu();
  EXPECT_FALSE(menu.settingsPanel->ActiveSelf());
  EXPECT_TRUE(Shown(menu.mainMenuPanel));
}

// Every dialog's box over the menu is opaque, so the menu's title and buttons
// behind it do not show through: the menu's own, the two reward calendars'
// and their popups, and the rating prompt's.
TEST_F(MainMenu, EveryDialogBoxIsOpaque) {
  StartMenu();
  std::vector<std::string> boxes;
  // The search has to include inactive objects, since dialogs such as the settings are closed at
  // this point and their boxes must be checked as well.
  for (engine::UIRect* rect : e.FindComponents<engine::UIRect>()) {
    const std::string& name = rect->gameObject().name;
    // The length is tested first because size() - 3 would wrap around for a shorter name and
    // compare would throw.
    if (name.size() < 3 || name.compare(name.size() - 3, 3, "Box") != 0) continue;
    boxes.push_back(name);
    EXPECT_EQ(rect->color.a, 1.0f) << name;
  }
  // Without this list the test would pass if the boxes were renamed and the loop above found
  // nothing.
  for (const char* name : {"settingsPanelBox", "dailyRewardPanelBox", "rewardPopupBox", "rewardsWindowBox",
                           "rewardsRewardPanelBox", "ratePanelBox"})
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), name), boxes.end()) << name;
}

TEST_F(MainMenu, LevelSelectStoresTheLevelAndLoadsGameplayAfterTwoSeconds) {
  store().SetInt(keys::UnlockedLevels, 19);
  MainMenuManager& menu = StartMenu();
  const int clicks = Clicks();
  menu.LevelSelect(4);
  EXPECT_TRUE(Shown(menu.loadingPanel));
  // The choice is stored at once, before the wait, so it is in place when the gameplay scene
  // loads.
  EXPECT_EQ(store().GetInt(keys::SelectedLevel), 4);
  EXPECT_EQ(Clicks(), clicks + 1);
  Run(1.9);
  EXPECT_EQ(e.scenes.ActiveName(), "MainMenu");
  EXPECT_TRUE(Shown(menu.loadingPanel));
  Run(0.2);
  // The menu object belongs to the scene that has just been replaced, so from here on the
  // reference must not be used; the next check goes through the static instance.
  EXPECT_EQ(e.scenes.ActiveName(), "Gameplay");
  EXPECT_EQ(MainMenuManager::instance, nullptr);  // went with its scene
}

TEST_F(MainMenu, RewardedCoinButtonsWithoutAnAdManagerOnlyStoreTheReward) {
  MainMenuManager& menu = StartMenu();
  RemoveAds();
  ASSERT_EQ(ads::AdsInappManager::instance, nullptr);
  // The overlay that is switched on and off is the first child of the named object, not the object
  // itself.
  auto& loadingAd = *Object("LoadingAdPanel").Children().front();
  auto& noAd = *Object("NoAdPanel").Children().front();
  int clicks = Clicks();

  menu.ShowRewardedAd();
  EXPECT_EQ(store().GetString(keys::Reward), "Coins200");
  EXPECT_EQ(Clicks(), clicks);
  // Eight seconds outlast the five-second wait and the two-second notice together, so an overlay
  // started by mistake would have had time to appear.
  Run(8.0);
  EXPECT_FALSE(loadingAd.ActiveSelf());
  EXPECT_FALSE(noAd.ActiveSelf());

  menu.CoinsRewardedAd();
  EXPECT_EQ(store().GetString(keys::Reward), "Coins100");
  // The two buttons differ: this one clicks, while ShowRewardedAd above was silent. The reward is
  // only noted by name, and the balance stays at 1000.
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1000);
}

TEST_F(MainMenu, RewardedCoinsWithAnAdManagerWaitFiveSecondsThenSayNoAdForTwo) {
  MainMenuManager& menu = StartMenu();
  RemoveAds();  // an ad manager with no network: nothing ever loads
  // The splash scene's manager must be gone before this one is made, so that the new one becomes
  // the instance the menu asks.
  auto& ads = e.CreateObject("AdsInappManager").AddComponent<ads::AdsInappManager>();
  ASSERT_EQ(ads::AdsInappManager::instance, &ads);
  auto& loadingAd = *Object("LoadingAdPanel").Children().front();
  auto& noAd = *Object("NoAdPanel").Children().front();

  // Nothing loaded and nothing arrives.
  menu.ShowRewardedAd();
  EXPECT_EQ(store().GetString(keys::Reward), "Coins200");
  EXPECT_TRUE(loadingAd.ActiveSelf());
  // The steps add up to 4.9, 5.1, 6.9 and 7.1 seconds, just before and after the end of the
  // five-second wait and of the two-second notice that follows it.
  Run(4.9);
  EXPECT_TRUE(loadingAd.ActiveSelf());
  EXPECT_FALSE(noAd.ActiveSelf());
  Run(0.2);
  EXPECT_FALSE(loadingAd.ActiveSelf());
  EXPECT_TRUE(noAd.ActiveSelf());
  Run(1.8);
  EXPECT_TRUE(noAd.ActiveSelf());
  Run(0.2);
  EXPECT_FALSE(noAd.ActiveSelf());
  EXPECT_EQ(store().GetInt(keys::TotalCash), 1000);

  // An ad loads during the wait: no "no ad" overlay.
  auto tier1 = std::make_shared<adfake::FakeRewarded>();
  ads.rewardedAd = tier1;
  menu.ShowRewardedAd();
  Run(2.0);
  tier1->loaded = true;
  // 2.0 and 3.2 seconds make 5.2, past the point where the notice would have come. The ad that
  // loaded during the wait must have been shown exactly once by then.
  Run(3.2);
  EXPECT_EQ(tier1->shows, 1);
  EXPECT_FALSE(loadingAd.ActiveSelf());
  EXPECT_FALSE(noAd.ActiveSelf());

  // Already loaded: shown at once, no overlay at all.
  tier1->loaded = true;
  menu.ShowRewardedAd();
  // The fake counts over its whole life, so 2 means one more showing, and it happened within the
  // call, before any frame ran.
  EXPECT_EQ(tier1->shows, 2);
  EXPECT_FALSE(loadingAd.ActiveSelf());
  Run(6.0);
  EXPECT_FALSE(noAd.ActiveSelf());
}

TEST_F(MainMenu, WebPagesOpenThroughThePlatformAfterAClick) {
  // The characters &, = and # have a meaning of their own in an address. Encoded as %26, %3D and
  // %23 they cannot add a parameter or cut the id short.
  e.platform.packageId = "com.example.haul&ref=x#top";  // encoded, it stays the id
  MainMenuManager& menu = StartMenu();
  struct Case {
    void (MainMenuManager::*open)();
    std::string url;
  } cases[] = {
      {&MainMenuManager::PrivacyPolicy, menu.privacyPolicyUrl},
      {&MainMenuManager::RateUs, "https://play.google.com/store/apps/details?id=com.example.haul%26ref%3Dx%23top"},
      {&MainMenuManager::MoreGames, "https://play.google.com/store/apps/developer?id=Haulway+Games"},
  };
  for (const Case& c : cases) {
    const int clicks = Clicks();
    (menu.*c.open)();
    // back() on an empty vector is undefined, so the test has to stop here if no page was opened.
    ASSERT_FALSE(e.platform.openedUrls.empty());
    EXPECT_EQ(e.platform.openedUrls.back(), c.url);
    EXPECT_EQ(Clicks(), clicks + 1);
  }
  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(menu.privacyPolicyUrl.rfind("https://", 0), 0u);

  // An address set to anything but a web or store page is refused.
  menu.moreGamesUrl = "file:///etc/passwd";
  menu.MoreGames();
  // The three pages opened in the loop are still the only ones.
  EXPECT_EQ(e.platform.openedUrls.size(), 3u);
}

TEST_F(MainMenu, ExitAsksFirstAndPlaysNoSound) {
  MainMenuManager& menu = StartMenu();
  const int clicks = Clicks();
  menu.OpenExit();
  EXPECT_TRUE(Shown(menu.exitPanel));
  menu.CloseExit();
  EXPECT_FALSE(menu.exitPanel->ActiveSelf());
  EXPECT_FALSE(e.platform.quitRequested);
  // Closing the panel does not quit; only Exit asks the platform to. It is called here with the
  // panel closed, so it does not depend on the panel being open.
  menu.Exit();
  EXPECT_TRUE(e.platform.quitRequested);
  EXPECT_EQ(Clicks(), clicks);
}

TEST_F(MainMenu, WorksSilentlyWithoutTheSoundService) {
  // Without sound the fixture skips the splash scene, which is what creates the sound service. The
  // assert makes sure none is left over from elsewhere.
  MainMenuManager& menu = StartMenu(/*withSound=*/false);
  ASSERT_EQ(core::AudioManager::instance, nullptr);
  menu.GotoSettings();
  menu.NextVehicle();
  menu.GotoVehicleSelection();
  Run(2.1);
  EXPECT_TRUE(Shown(menu.vehicleSelectionPanel));
  // The start shows truck 0, and the one NextVehicle call moves on to truck 1 as it does with
  // sound.
  EXPECT_EQ(menu.vehicleIndex, 1);
}

TEST_F(MainMenu, SplashShowsItsMarkerAndMovesOnToTheMenuByItself) {
  // The scene is loaded directly because StartMenu would replace the splash at once, before it
  // could run.
  e.LoadSceneNow("Splash");
  e.Frame(kFrame);
  engine::GameObject& loading = Object("loading");
  EXPECT_FALSE(loading.ActiveSelf());
  Run(1.4);
  EXPECT_FALSE(loading.ActiveSelf());
  // The marker is up for at least one whole frame before the menu replaces it.
  int framesWithMarker = 0;
  // At most 30 frames, half a second, so a splash that never moves on fails the check below
  // instead of looping forever.
  for (int i = 0; i < 30 && e.scenes.ActiveName() == "Splash"; ++i) {
    e.Frame(kFrame);
    // The scene name is checked again because the frame may just have changed scenes, and the
    // marker belongs to the splash and must not be read after that.
    if (e.scenes.ActiveName() == "Splash" && loading.ActiveSelf()) ++framesWithMarker;
  }
  EXPECT_EQ(e.scenes.ActiveName(), "MainMenu");
  EXPECT_GE(framesWithMarker, 1);
  EXPECT_NE(core::AudioManager::instance, nullptr);  // the sound service stays for the run
  EXPECT_NE(MainMenuManager::instance, nullptr);
}

}  // namespace
}  // namespace menus_test
