// PauseSettingManager: the settings panel's controller (the menu's
// settings panel and the gameplay pause panel both carry one). It stores
// and applies the control type, switches all sound and the scene's music
// on and off, and shows the marks that match the stored values whenever
// its panel opens. It keeps no state of its own: the store holds it all.
// Depends on engine/, core/ (store keys, sound service) and vehicle/ (the
// package's mobile control mode).
#pragma once

#include "engine/component.h"

namespace engine {
class AudioSource;
class Engine;
class GameObject;
}  // namespace engine

namespace menus {

class PauseSettingManager : public engine::ComponentOf<PauseSettingManager> {
 public:
  // Scene settings.
  engine::GameObject* tiltSelection = nullptr;
  engine::GameObject* steeringSelection = nullptr;
  engine::GameObject* touchSelection = nullptr;
  engine::GameObject* soundOn = nullptr;
  engine::GameObject* soundOff = nullptr;
  engine::GameObject* musicOn = nullptr;
  engine::GameObject* musicOff = nullptr;
  engine::AudioSource* musicSource = nullptr;

  void Enabled() override;  // the panel opened

  void SetControl(int index);
  void SetSound();
  void SetMusic();
  void GetDisplay();
  void ButtonClick();

  // Pauses the engine's audio output when the stored "Sound" says off, so
  // a player who switched sound off does not hear it after a restart.
  static void ApplyStoredSound(engine::Engine& engine);
};

}  // namespace menus
