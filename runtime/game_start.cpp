// Game start-up.
#include "runtime/game_start.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "scenes/save_notice.h"
#include "scenes/scenes.h"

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
  scenes::StartQuickPlay(engine, quickPlay->level, quickPlay->truck);
}

void NoticeUnsavedProgress(engine::Engine& engine) {
  const std::string& trouble = engine.store().Trouble();
  if (trouble.empty()) return;
  const std::string text = "Your progress cannot be saved this session: the save file " + trouble + ".";
  engine::Log("save notice shown: " + text);
  engine.BuildNow([&text](engine::Engine& e) { scenes::BuildSaveNotice(e, text); });
}

}  // namespace runtime
