// Game start-up.
#include "runtime/game_start.h"

#include <fmt/format.h>

#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "menus/main_menu_manager.h"
#include "scenes/save_notice.h"
#include "scenes/scenes.h"
#include "scenes/services.h"

namespace runtime {

namespace {
PlatformChoice platformChoice = PlatformChoice::Native;
}

void SetPlatform(PlatformChoice choice) { platformChoice = choice; }

void StartGame(engine::Engine& engine, const std::optional<QuickPlay>& quickPlay) {
  switch (platformChoice) {
    case PlatformChoice::Native: break;
    case PlatformChoice::Desktop: engine.platform.kind = engine::PlatformKind::Desktop; break;
    case PlatformChoice::Android: engine.platform.kind = engine::PlatformKind::Android; break;
    case PlatformChoice::IPhone: engine.platform.kind = engine::PlatformKind::IPhone; break;
  }
  scenes::RegisterAll(engine);
  if (!quickPlay) {
    engine.LoadSceneNow("Splash");
    return;
  }
  // No menu on this path either: its first-run values (a fresh player's coins) come from here.
  menus::MainMenuManager::FirstRunValues(engine.store());
  engine.store().SetInt(core::keys::SelectedLevel, quickPlay->level);
  engine.store().SetInt(core::keys::SelectedVehicle, quickPlay->truck);
  engine::Log(fmt::format("quick play: level {} with truck {}", quickPlay->level + 1, quickPlay->truck + 1));
  // No splash scene on this path: the services it holds are built here.
  engine.BuildNow(scenes::BuildServices);
  engine.LoadSceneNow("Gameplay");
}

void NoticeUnsavedProgress(engine::Engine& engine) {
  const std::string& trouble = engine.store().Trouble();
  if (trouble.empty()) return;
  const std::string text = "Your progress cannot be saved this session: the save file " + trouble + ".";
  engine::Log("save notice shown: " + text);
  engine.BuildNow([&text](engine::Engine& e) { scenes::BuildSaveNotice(e, text); });
}

}  // namespace runtime
