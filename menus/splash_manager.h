// SplashManager: the splash scene's controller. It hides its loading
// marker at start and, as the app's first scene, applies the stored sound
// setting; LoadNextScene() shows the marker and loads the next scene by
// build index (the menu).
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace menus {

class SplashManager : public engine::ComponentOf<SplashManager> {
 public:
  engine::GameObject* loading = nullptr;

  void Created() override;
  void LoadNextScene();

 private:
  engine::Routine LoadAfterOneFrame();
};

}  // namespace menus
