// The menu tests' fixture: a real engine with the game's scenes, the menu
// started the way the game starts it (splash first, so the sound service
// is there, unless a test wants it absent), and small readers of what the
// menu shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/audio_manager.h"
#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_text.h"
#include "menus/developer_switches.h"
#include "menus/main_menu_manager.h"
#include "scenes/scenes.h"
#include "vehicle/vehicle_settings.h"

namespace menus_test {

namespace keys = core::keys;
using menus::MainMenuManager;
inline constexpr double kFrame = 1.0 / 60.0;

class MenuFixture : public ::testing::Test {
 protected:
  MenuFixture() : MenuFixture(engine::EngineConfig{}) {}
  explicit MenuFixture(const engine::EngineConfig& config) : e(config) {
    engine::SetLogSink({});
    scenes::RegisterAll(e);
    menus::DeveloperSwitches::Current() = {};
    vehicle::Settings() = vehicle::VehicleSettings{};
  }
  ~MenuFixture() override {
    menus::DeveloperSwitches::Current() = {};
    engine::SetLogSink(engine::StderrSink());
  }

  // Starts (or starts again) the menu scene and runs its first frame.
  MainMenuManager& StartMenu(bool withSound = true) {
    if (withSound && !core::AudioManager::instance) e.LoadSceneNow("Splash");
    e.LoadSceneNow("MainMenu");
    e.Frame(kFrame);
    return *MainMenuManager::instance;
  }
  // Takes away the ad manager and the house ad network the splash scene
  // placed, for the runs that must have none.
  void RemoveAds() {
    for (const char* name : {"AdsInappManager", "HouseAds"})
      if (engine::GameObject* o = e.Find(name)) e.DestroyImmediate(*o);
  }
  void Run(double seconds) {
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) e.Frame(kFrame);
  }
  engine::SettingsStore& store() { return e.store(); }

  // Effects the sound service played, by clip name.
  int Played(const std::string& clip) const {
    if (!core::AudioManager::instance) return 0;
    const auto& shots = core::AudioManager::instance->gameObject().GetComponent<engine::AudioSource>()->oneShots;
    return static_cast<int>(std::count(shots.begin(), shots.end(), clip));
  }
  int Clicks() const { return Played("button_click"); }

  static bool Shown(const engine::GameObject* o) { return o && o->ActiveInHierarchy(); }
  engine::GameObject& Object(const std::string& name) {
    engine::GameObject* o = e.Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }

  static std::vector<int> InteractableLevels(const MainMenuManager& menu) {
    std::vector<int> out;
    for (size_t i = 0; i < menu.levels.size(); ++i)
      if (menu.levels[i]->GetComponent<engine::UIButton>()->interactable) out.push_back(static_cast<int>(i));
    return out;
  }
  static std::vector<int> TintedLevels(const MainMenuManager& menu) {
    std::vector<int> out;
    for (size_t i = 0; i < menu.levels.size(); ++i)
      if (menu.levels[i]->GetComponent<engine::UIImage>()->color == menu.currentUnlockedColor)
        out.push_back(static_cast<int>(i));
    return out;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }

  engine::Engine e;
};

}  // namespace menus_test
