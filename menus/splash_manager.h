// SplashManager: the splash scene's controller. It hides its loading
// marker at start; LoadNextScene() shows it and loads the next scene by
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
};

}  // namespace menus
