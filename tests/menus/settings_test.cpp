// Settings panel tests, in the menu and on the gameplay pause panel: the
// marks follow the store, the control type reaches the vehicle package,
// sound pauses the engine's audio output (and stays off after a restart),
// music mutes the scene's own music.
#include <filesystem>
#include <unistd.h>

#include "gameplay/game_manager.h"
#include "ads/ads_inapp_manager.h"
#include "menus/pause_setting_manager.h"
#include "tests/ads/fake_sdk.h"
#include "tests/menus/menu_fixture.h"

namespace menus_test {
namespace {

using menus::PauseSettingManager;
using vehicle::MobileController;

// Which marks are shown, as one text: "steering touch tilt | sound | music".
std::string Marks(const PauseSettingManager& s) {
  // Each mark adds its name only when active, so a group with two marks lit reads "onoff" and a
  // group with none reads as nothing. One exact comparison therefore also catches a missing or
  // doubled mark: touch control with the sound off and music on must give "touch|off|on". No
  // pointer is checked, so all seven marks have to be wired in the scene.
  auto on = [](const engine::GameObject* o, const char* name) { return o->ActiveSelf() ? std::string(name) : ""; };
  return on(s.steeringSelection, "steering") + on(s.touchSelection, "touch") + on(s.tiltSelection, "tilt") + "|" +
         on(s.soundOn, "on") + on(s.soundOff, "off") + "|" + on(s.musicOn, "on") + on(s.musicOff, "off");
}

class Settings : public MenuFixture {
 protected:
  // The menu with its settings panel open.
  PauseSettingManager& Open() {
    // The panel reads the store on its way open, so a test that wants other starting values has to
    // store them before it calls Open.
    MainMenuManager& menu = StartMenu();
    menu.GotoSettings();
    return *menu.settingsPanel->GetComponent<PauseSettingManager>();
  }
};

// The ad manager's publisher links and banner switches, each on a button
// of the panel, with the click sound; the menu's fixed links stay apart.
TEST_F(Settings, ThePanelsLinksAndBannerSwitchesReachTheAdManager) {
  e.platform.kind = engine::PlatformKind::Android;
  e.platform.packageId = "com.example.haul";
  Open();
  ads::AdsInappManager* manager = ads::AdsInappManager::instance;
  ASSERT_NE(manager, nullptr);
  manager->selectStore = ads::Stores::Myrrowfen;
  auto banner = std::make_shared<adfake::FakeBanner>();
  // The manager and the test share this fake, which lets the test read its hide and show counts
  // after the presses.
  manager->bannerView = banner;
  const auto press = [&](const char* name) {
    engine::GameObject* o = e.Find(name);
    // A failed ASSERT inside a lambda leaves only the lambda. A missing button is reported, the
    // later presses still run, and the click total below then falls short as well.
    ASSERT_NE(o, nullptr) << name;
    EXPECT_TRUE(o->GetComponent<engine::UIButton>()->Click()) << name;
  };
  const int clicks = Clicks();
  press("SettingsPrivacyPolicy");
  press("SettingsMoreGames");
  press("SettingsRateUs");
  const auto& links = manager->publisherLinks[static_cast<int>(ads::Stores::Myrrowfen)];
  // The whole list is compared, so order counts and an extra page opened by a press would fail.
  // The first two addresses come from the chosen store's row of links, while the rating page is
  // built from the package id set above.
  EXPECT_EQ(e.platform.openedUrls, (std::vector<std::string>{links.privacy, links.moreGames,
                                                             "https://play.google.com/store/apps/details?id=com.example.haul"}));
  press("HideBanner");
  press("ShowBanner");
  EXPECT_EQ(banner->hides, 1);
  EXPECT_EQ(banner->shows, 1);
  // Three links and two banner switches, one click each.
  EXPECT_EQ(Clicks() - clicks, 5);
  manager->bannerView.reset();
}

// Relies on nothing being stored: a key that is absent reads as 0, and 0 stands for steering,
// sound on and music on.
TEST_F(Settings, AFreshPanelShowsSteeringSoundOnAndMusicOn) {
  EXPECT_EQ(Marks(Open()), "steering|on|on");
}

TEST_F(Settings, ThePanelReadsTheStoreEachTimeItOpens) {
  MainMenuManager& menu = StartMenu();
  // Written after the menu has started but before the panel opens. A panel that read its values
  // only when the scene loaded would still show "steering|on|on".
  store().SetInt(keys::ControlType, 1);
  store().SetInt(keys::Sound, 1);
  store().SetInt(keys::Music, 1);
  menu.GotoSettings();
  EXPECT_EQ(Marks(*menu.settingsPanel->GetComponent<PauseSettingManager>()), "touch|off|off");
}

TEST_F(Settings, EachControlTypeIsStoredMarkedAndHandedToThePackage) {
  struct Case {
    int type;
    const char* marks;
    MobileController mode;
  } cases[] = {
      {0, "steering|on|on", MobileController::SteeringWheel},
      {1, "touch|on|on", MobileController::TouchScreen},
      {2, "tilt|on|on", MobileController::Gyro},
      {5, "tilt|on|on", MobileController::Gyro},  // unknown: stored, nothing else changes
  };
  // One panel serves all the rows, so each row starts from the state the row before left. The last
  // depends on this: type 5 changes neither mark nor mode, and "tilt" with Gyro is what type 2
  // left behind. Moved up behind type 1, it would have to expect "touch" and TouchScreen.
  PauseSettingManager& settings = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const int clicks = Clicks();
    settings.SetControl(c.type);
    EXPECT_EQ(store().GetInt(keys::ControlType), c.type);
    EXPECT_EQ(Marks(settings), c.marks);
    EXPECT_EQ(vehicle::Settings().mobileController, c.mode);
    EXPECT_EQ(Clicks(), clicks + 1);
  }
}

TEST_F(Settings, ARunStartedAfterwardsUsesTheChosenControls) {
  Open().SetControl(2);
  // The package's settings outlive the menu scene, so they are overwritten here. Gyro can then
  // only come back through the stored control type 2, read when the run starts.
  vehicle::Settings().mobileController = MobileController::TouchScreen;
  store().SetInt(keys::SelectedLevel, 0);
  e.LoadSceneNow("Gameplay");
  e.Frame(kFrame);
  EXPECT_EQ(vehicle::Settings().mobileController, MobileController::Gyro);
}

TEST_F(Settings, SoundTogglesTwicePausingAndResumingTheAudioOutput) {
  PauseSettingManager& settings = Open();
  const int clicks = Clicks();
  engine::LogCapture log;
  settings.SetSound();
  EXPECT_EQ(store().GetInt(keys::Sound), 1);
  EXPECT_TRUE(e.audioPaused);
  EXPECT_EQ(Marks(settings), "steering|off|on");
  EXPECT_EQ(log.Count("Sound on"), 1);  // names the state switched away from
  EXPECT_EQ(log.Count("Sound off"), 0);

  settings.SetSound();
  EXPECT_EQ(store().GetInt(keys::Sound), 0);
  EXPECT_FALSE(e.audioPaused);
  EXPECT_EQ(Marks(settings), "steering|on|on");
  EXPECT_EQ(log.Count("Sound off"), 1);
  EXPECT_EQ(Clicks(), clicks + 2);  // played, if silently while paused
}

TEST_F(Settings, ASwitchReadsAStoredValueAsThePanelShowsIt) {
  // 1 is off, anything else on: a press always turns to the other mark.
  for (int32_t stored : {5, -1, 1, 0}) {
    store().SetInt(keys::Sound, stored);
    store().SetInt(keys::Music, stored);
    PauseSettingManager& settings = Open();
    // With 5 stored the panel shows "on", and the press must store 1 and pause the output.
    // Flipping between zero and nonzero would store 0 instead, and the mark would stay where it
    // was.
    const bool wasOff = stored == 1;
    EXPECT_EQ(Marks(settings), wasOff ? "steering|off|off" : "steering|on|on") << stored;
    auto* music = MainMenuManager::instance->music->GetComponent<engine::AudioSource>();
    EXPECT_EQ(music->mute, wasOff) << stored;
    settings.SetSound();
    settings.SetMusic();
    EXPECT_EQ(Marks(settings), wasOff ? "steering|on|on" : "steering|off|off") << stored;
    // Compared only after the press, because the previous round leaves its own pause state behind;
    // the round with 5, for one, ends paused.
    EXPECT_EQ(e.audioPaused, !wasOff) << stored;
    EXPECT_EQ(music->mute, !wasOff) << stored;
    EXPECT_EQ(store().GetInt(keys::Sound), wasOff ? 0 : 1) << stored;
  }
}

TEST_F(Settings, MusicSwitchedWhileSoundIsOffChangesOnlyTheMusic) {
  PauseSettingManager& settings = Open();
  auto* music = MainMenuManager::instance->music->GetComponent<engine::AudioSource>();
  // The mute checks below mean something only if the panel switches this very source, so the test
  // stops here if it holds another.
  ASSERT_EQ(settings.musicSource, music);
  // Sound pauses the engine's whole output and music mutes one source. The two states are
  // separate, which is why both music presses below must leave the pause alone.
  settings.SetSound();
  settings.SetMusic();
  EXPECT_EQ(store().GetInt(keys::Music), 1);
  EXPECT_TRUE(music->mute);
  EXPECT_EQ(Marks(settings), "steering|off|off");
  settings.SetMusic();
  EXPECT_EQ(store().GetInt(keys::Music), 0);
  EXPECT_FALSE(music->mute);
  EXPECT_TRUE(e.audioPaused);  // still nothing heard until sound comes back
  EXPECT_EQ(Marks(settings), "steering|off|on");
}

TEST_F(Settings, ThePausePanelCarriesTheSameSettingsForTheGameplayMusic) {
  store().SetInt(keys::SelectedLevel, 0);
  store().SetInt(keys::ControlType, 2);
  e.LoadSceneNow("Gameplay");
  e.Frame(kFrame);
  gameplay::GameManager& gm = *gameplay::GameManager::instance;
  gm.LevelPause();
  auto* settings = gm.pausePanel->GetComponent<PauseSettingManager>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Marks(*settings), "tilt|on|on");

  settings->SetMusic();
  EXPECT_TRUE(gm.music->GetComponent<engine::AudioSource>()->mute);
  EXPECT_EQ(store().GetInt(keys::Music), 1);
  settings->SetControl(1);
  EXPECT_EQ(vehicle::Settings().mobileController, MobileController::TouchScreen);
  EXPECT_EQ(e.time.timeScale, 0.0f);  // still paused

  // The radio's mark follows the music switched on the pause panel.
  gm.LevelResume();
  EXPECT_TRUE(gm.radioLock->ActiveSelf());
  gm.LevelPause();
  // Second press on the music: the stored value goes from 1 back to 0, so the radio's mark must be
  // gone after resuming. The radio's own switch then starts from music on and brings the mark
  // back.
  settings->SetMusic();
  gm.LevelResume();
  EXPECT_FALSE(gm.radioLock->ActiveSelf());
  gm.ToggleMusic();
  EXPECT_TRUE(gm.radioLock->ActiveSelf());
}

// The app started on a store kept in a folder: splash first, as always.
struct AppRun {
  static engine::EngineConfig InFolder(const std::filesystem::path& dir) {
    engine::EngineConfig config;
    config.dataDir = dir;
    return config;
  }
  // The engine needs its data folder when it is constructed, hence the config helper in the
  // initializer list. Scenes are registered before the first one is loaded by name.
  explicit AppRun(const std::filesystem::path& dir) : e(InFolder(dir)) {
    scenes::RegisterAll(e);
    e.LoadSceneNow("Splash");
  }
  PauseSettingManager& OpenSettings() {
    e.LoadSceneNow("MainMenu");
    e.Frame(kFrame);
    MainMenuManager::instance->GotoSettings();
    return *MainMenuManager::instance->settingsPanel->GetComponent<PauseSettingManager>();
  }
  engine::Engine e;
};

TEST(SettingsAcrossRestarts, SoundSwitchedOffStaysOffAfterARestart) {
  engine::SetLogSink({});
  // The process id keeps test processes running side by side out of each other's store, and the
  // folder is emptied first in case an earlier run left one under the same id.
  const auto dir = std::filesystem::temp_directory_path() / ("haulway-settings-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  {
    // Each block is one run of the app: its end destroys the engine, and only what reached the
    // folder is there for the next run.
    AppRun first(dir);
    EXPECT_FALSE(first.e.audioPaused);
    first.OpenSettings().SetSound();
    EXPECT_TRUE(first.e.audioPaused);
  }
  {
    AppRun second(dir);
    // Checked before the menu is loaded, so the splash scene alone must have applied the stored
    // switch.
    EXPECT_TRUE(second.e.audioPaused);
    PauseSettingManager& settings = second.OpenSettings();
    EXPECT_EQ(Marks(settings), "steering|off|on");
    settings.SetSound();
  }
  {
    AppRun third(dir);
    EXPECT_FALSE(third.e.audioPaused);
  }
  std::filesystem::remove_all(dir);
  engine::SetLogSink(engine::StderrSink());
}

TEST_F(Settings, OnlyAStoredOneMeansSoundOffAtStart) {
  for (const auto& [stored, paused] : {std::pair{0, false}, std::pair{1, true}, std::pair{5, false}}) {
    store().SetInt(keys::Sound, stored);
    // Starts from the opposite of the expected state, so the check passes only if loading the
    // splash scene really sets the flag. For a stored 5 the output begins paused and must end up
    // running.
    e.audioPaused = !paused;
    e.LoadSceneNow("Splash");
    EXPECT_EQ(e.audioPaused, paused) << stored;
  }
}

}  // namespace
}  // namespace menus_test
