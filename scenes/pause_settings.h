// The settings controls (control type, sound, music) with their marks and
// the PauseSettingManager that drives them, added to a panel: the menu's
// settings panel and the gameplay scene's pause panel share them.
#pragma once

#include "scenes/ui_factory.h"

namespace engine {
class AudioSource;
}
namespace menus {
class PauseSettingManager;
}

namespace scenes {

// The controls go in `area` of `panel`; the manager sits on `panel` itself,
// so its marks follow the store each time the panel opens.
menus::PauseSettingManager& AddPauseSettings(engine::Engine& e, engine::GameObject& panel, const ui::Place& area,
                                             engine::AudioSource* music);

}  // namespace scenes
