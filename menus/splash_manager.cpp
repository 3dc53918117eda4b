// SplashManager.
#include "menus/splash_manager.h"

#include "engine/engine.h"

namespace menus {

void SplashManager::Created() {
  if (loading) loading->SetActive(false);
}

void SplashManager::LoadNextScene() {
  if (loading) loading->SetActive(true);
  StartRoutine(LoadAfterOneFrame());
}

// A scene load happens at the end of the frame that asks for it, before
// anything is drawn: one frame's grace lets the marker reach the screen.
engine::Routine SplashManager::LoadAfterOneFrame() {
  co_await engine::nextFrame();
  engine().scenes.LoadScene(engine().scenes.ActiveBuildIndex() + 1);
}

}  // namespace menus
