// PauseSettingManager: control type, sound and music settings.
#include "menus/pause_setting_manager.h"

#include "core/audio_manager.h"
#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "vehicle/vehicle_scene_manager.h"
#include "vehicle/vehicle_settings.h"

namespace menus {

namespace keys = core::keys;

namespace {

// A scene may leave a mark unset; a null one is skipped here, so GetDisplay needs no checks of its
// own.
void SetShown(engine::GameObject* mark, bool shown) {
  if (mark) mark->SetActive(shown);
}

}  // namespace

void PauseSettingManager::Enabled() { GetDisplay(); }

// Each known type sets all three control marks, so the earlier choice is cleared whatever it was.
// Everything shown comes from the store, which is why the setters below write their value before
// they call this.
void PauseSettingManager::GetDisplay() {
  auto& store = engine().store();
  switch (store.GetInt(keys::ControlType)) {
    case 0:
      SetShown(tiltSelection, false);
      SetShown(touchSelection, false);
      SetShown(steeringSelection, true);
      break;
    case 1:
      SetShown(tiltSelection, false);
      SetShown(steeringSelection, false);
      SetShown(touchSelection, true);
      break;
    case 2:
      SetShown(touchSelection, false);
      SetShown(steeringSelection, false);
      SetShown(tiltSelection, true);
      break;
    default: break;  // an unknown type leaves the marks as they are
  }
  const bool soundIsOff = keys::SwitchedOff(store.GetInt(keys::Sound));
  SetShown(soundOn, !soundIsOff);
  SetShown(soundOff, soundIsOff);
  const bool musicIsOff = keys::SwitchedOff(store.GetInt(keys::Music));
  SetShown(musicOn, !musicIsOff);
  SetShown(musicOff, musicIsOff);
}

// The store keeps the choice and the vehicle settings put it into effect, so both change together.
// The numbers must match the cases in GetDisplay: 0 is the wheel, 1 touch and 2 the gyro, which
// the tilt mark stands for.
void PauseSettingManager::SetControl(int index) {
  using vehicle::MobileController;
  engine().store().SetInt(keys::ControlType, index);
  vehicle::VehicleSceneManager::Get(engine());  // the package supplies its manager on request
  switch (index) {
    case 0: vehicle::Settings().mobileController = MobileController::SteeringWheel; break;
    case 1: vehicle::Settings().mobileController = MobileController::TouchScreen; break;
    case 2: vehicle::Settings().mobileController = MobileController::Gyro; break;
    default: break;
  }
  GetDisplay();
  ButtonClick();
}

// A toggle on the stored value: 1 is written together with paused output, 0 with running output.
// The flag belongs to the engine, so it covers more than this scene's music.
void PauseSettingManager::SetSound() {
  auto& store = engine().store();
  if (keys::SwitchedOff(store.GetInt(keys::Sound))) {
    engine::Log("Sound off");
    store.SetInt(keys::Sound, 0);
    engine().audioPaused = false;
  } else {
    store.SetInt(keys::Sound, 1);
    engine().audioPaused = true;
    engine::Log("Sound on");
  }
  GetDisplay();
  ButtonClick();
}

// Works like SetSound with the same 0 and 1, but mutes just this scene's source. Without a source
// the choice is still stored and the marks still follow it.
void PauseSettingManager::SetMusic() {
  auto& store = engine().store();
  if (keys::SwitchedOff(store.GetInt(keys::Music))) {
    store.SetInt(keys::Music, 0);
    if (musicSource) musicSource->mute = false;
  } else {
    store.SetInt(keys::Music, 1);
    if (musicSource) musicSource->mute = true;
  }
  ButtonClick();
  GetDisplay();
}

void PauseSettingManager::ButtonClick() {
  if (core::AudioManager::instance) core::AudioManager::instance->ButtonClick();
}

void PauseSettingManager::ApplyStoredSound(engine::Engine& e) {
  // The same reading as the panel's marks and the switch.
  e.audioPaused = keys::SwitchedOff(e.store().GetInt(keys::Sound));
}

}  // namespace menus
