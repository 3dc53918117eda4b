// MainMenuManager: the menu scene's controller. For now it applies the
// first-run values and starts the chosen level; truck selection, settings
// and the other panels join it later.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace menus {

class MainMenuManager : public engine::ComponentOf<MainMenuManager> {
 public:
  static MainMenuManager* instance;

  engine::GameObject* loadingPanel = nullptr;
  std::vector<engine::GameObject*> levels;  // level buttons, in level order
  engine::GameObject* music = nullptr;

  void Started() override;  // menu scene start
  void Destroyed() override;
  void LevelSelect(int32_t index);
  void ButtonClick();

 private:
  engine::Routine LoadNextScene();
};

}  // namespace menus
