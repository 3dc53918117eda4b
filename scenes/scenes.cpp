// Scene registry.
#include "scenes/scenes.h"

#include <fmt/format.h>

#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "menus/main_menu_manager.h"
#include "scenes/services.h"

namespace scenes {

void RegisterAll(engine::Engine& engine) {
  engine.scenes.Register("Splash", 0, BuildSplash);
  engine.scenes.Register("MainMenu", 1, BuildMainMenu);
  engine.scenes.Register("Gameplay", 2, BuildGameplay);
}

void StartQuickPlay(engine::Engine& engine, int level, int truck) {
  // No menu on this path either: its first-run values (a fresh player's coins) come from here.
  menus::MainMenuManager::FirstRunValues(engine.store());
  engine.store().SetInt(core::keys::SelectedLevel, level);
  engine.store().SetInt(core::keys::SelectedVehicle, truck);
  engine::Log(fmt::format("quick play: level {} with truck {}", level + 1, truck + 1));
  // No splash scene on this path: the services it holds are built here.
  engine.BuildNow(BuildServices);
  engine.LoadSceneNow("Gameplay");
}

}  // namespace scenes
