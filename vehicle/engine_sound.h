// EngineSound: the truck's engine note. While the engine runs it loops the
// engine clip on the AudioSource of its own object, the pitch following the
// VehicleController's RPM from idle (powertrain.idleRPM: minPitch) to full revs
// (powertrain.maxRPM: maxPitch), a little louder as the revs rise; a stopped
// engine is silent. Depends on engine/ and the VehicleController.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {
class AudioSource;
}

namespace vehicle {

class VehicleController;

class EngineSound : public engine::ComponentOf<EngineSound> {
 public:
  std::string clip = "engine";
  float minPitch = 0.6f;
  float maxPitch = 2.0f;
  float minVolume = 0.45f;
  float maxVolume = 0.8f;
  float response = 0.08f;  // seconds the note takes to follow the revs; smooths the step-wise RPM

  // The pitch the note heads for at this engine speed.
  float PitchFor(float rpm) const;

  void Created() override;
  void Update(float deltaTime) override;
  void Disabled() override;

 private:
  float Revs(float rpm) const;  // 0 at idle, 1 at full revs

  VehicleController* controller = nullptr;
  engine::AudioSource* source = nullptr;
};

}  // namespace vehicle
