// MainMenuManager: first-run values and the way into a level.
#include "menus/main_menu_manager.h"

#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/settings_store.h"

namespace menus {

namespace keys = core::keys;

MainMenuManager* MainMenuManager::instance = nullptr;

void MainMenuManager::Started() {
  if (!instance) instance = this;
  auto& store = engine().store();
  store.SetInt(keys::VehicleLock(0), 1);  // the first truck is always owned
  if (!store.HasKey(keys::TotalCash)) store.SetInt(keys::TotalCash, 1000);
  if (music)
    if (auto* source = music->GetComponent<engine::AudioSource>()) source->mute = store.GetInt(keys::Music) != 0;
}

void MainMenuManager::Destroyed() {
  if (instance == this) instance = nullptr;
}

void MainMenuManager::LevelSelect(int32_t index) {
  if (loadingPanel) loadingPanel->SetActive(true);
  engine().store().SetInt(keys::SelectedLevel, index);
  ButtonClick();
  StartRoutine(LoadNextScene());
}

engine::Routine MainMenuManager::LoadNextScene() {
  co_await engine::wait(1.0);
  // The ad manager, once in the scene, shows an interstitial here.
  co_await engine::wait(1.0);
  engine().scenes.LoadScene("Gameplay");
}

void MainMenuManager::ButtonClick() {
  // The click sound comes from the sound service once it is in the scene.
}

}  // namespace menus
