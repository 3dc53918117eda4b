// The long-lived services.
#include "scenes/services.h"

#include "core/audio_manager.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "menus/pause_setting_manager.h"
#include "scenes/rate_prompt.h"

namespace scenes {

void BuildServices(engine::Engine& e) {
  auto& sound = e.CreateObject("AudioManager");
  sound.AddComponent<engine::AudioSource>();
  sound.AddComponent<core::AudioManager>().clips = {"button_click", "victory", "loss",          "gas",
                                                    "refuel",       "popup",   "coins_falling", "reward"};

  BuildRatePrompt(e, false);  // the scenes' own copies run the check

  menus::PauseSettingManager::ApplyStoredSound(e);
}

}  // namespace scenes
