// Game start-up.
#include "scenes/game_start.h"

#include "engine/engine.h"
#include "scenes/scenes.h"

namespace scenes {

namespace {
// Read only when StartGame runs, so SetPlatform has to come before it.
PlatformChoice platformChoice = PlatformChoice::Native;
}

void SetPlatform(PlatformChoice choice) { platformChoice = choice; }

// The platform is settled before the scenes are registered and the first one is built. Native
// leaves the engine's own value alone. Without a level, truck is ignored.
void StartGame(engine::Engine& engine, std::optional<int> level, int truck) {
  switch (platformChoice) {
    case PlatformChoice::Native: break;
    case PlatformChoice::Desktop: engine.platform.kind = engine::PlatformKind::Desktop; break;
    case PlatformChoice::Android: engine.platform.kind = engine::PlatformKind::Android; break;
    case PlatformChoice::IPhone: engine.platform.kind = engine::PlatformKind::IPhone; break;
  }
  RegisterAll(engine);
  if (!level) {
    engine.LoadSceneNow("Splash");
    return;
  }
  StartQuickPlay(engine, *level, truck);
}

}  // namespace scenes
