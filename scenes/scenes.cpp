// Scene registry.
#include "scenes/scenes.h"

#include "engine/engine.h"

namespace scenes {

void RegisterAll(engine::Engine& engine) {
  engine.scenes.Register("Splash", 0, BuildSplash);
  engine.scenes.Register("MainMenu", 1, BuildMainMenu);
  engine.scenes.Register("Gameplay", 2, BuildGameplay);
}

}  // namespace scenes
