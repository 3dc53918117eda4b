// The splash scene: the game's name and a loading marker, then the menu.
#include "engine/engine.h"
#include "menus/splash_manager.h"
#include "scenes/scene_parts.h"
#include "scenes/scene_timer.h"
#include "scenes/scenes.h"
#include "scenes/services.h"
#include "scenes/ui_factory.h"

namespace scenes {

void BuildSplash(engine::Engine& e) {
  // The long-lived services are placed here, the first scene, and stay for the whole run.
  BuildServices(e);

  auto& canvas = ui::Canvas(e);
  // The yard shows through, dimmed, with the first truck parked in it.
  ui::FullPanel(e, "Background", canvas, {0.04f, 0.06f, 0.09f, 0.45f}, true);
  ui::Text(e, "Title", canvas, {{0.5f, 0.6f}, {0, 0}, {800, 120}}, "HAULWAY", 96.0f);
  auto& loading = ui::Text(e, "loading", canvas, {{0.5f, 0.25f}, {0, 0}, {400, 60}}, "Loading...", 32.0f);

  BuildMenuYard(e, &kTrucks[0]);

  auto& controller = e.CreateObject("SplashManager");
  auto& splash = controller.AddComponent<menus::SplashManager>();
  splash.loading = &loading.gameObject();
  auto& timer = controller.AddComponent<SceneTimer>();
  timer.delay = 1.5;
  timer.action = [&splash] { splash.LoadNextScene(); };
}

}  // namespace scenes
