// SplashManager.
#include "menus/splash_manager.h"

#include "engine/engine.h"

namespace menus {

void SplashManager::Created() {
  if (loading) loading->SetActive(false);
}

void SplashManager::LoadNextScene() {
  if (loading) loading->SetActive(true);
  engine().scenes.LoadScene(engine().scenes.ActiveBuildIndex() + 1);
}

}  // namespace menus
