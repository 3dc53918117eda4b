// EngineSound: RPM to pitch and volume, once a frame.
#include "vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_source.h"
#include "engine/log.h"
#include "engine/object.h"
#include "vehicle/vehicle_controller.h"

namespace vehicle {

// Where `rpm` lies between idle and full revs. The clamp matters at the top, since the powertrain
// lets its RPM run up to a governor band past maxRPM. With no controller or an empty range the
// result is 0, so the division never sees a zero span.
[[gnu::hot]] float EngineSound::Revs(float rpm) const {
  const float span = controller ? controller->powertrain.maxRPM - controller->powertrain.idleRPM : 0.0f;
  if (span <= 0.0f) return 0.0f;
  return std::clamp((rpm - controller->powertrain.idleRPM) / span, 0.0f, 1.0f);
}

float EngineSound::PitchFor(float rpm) const { return minPitch + (maxPitch - minPitch) * Revs(rpm); }

void EngineSound::Created() {
  controller = gameObject().GetComponent<VehicleController>();
  source = gameObject().GetComponent<engine::AudioSource>();
  if (!controller || !source) {
    engine::LogError("vehicle", gameObject().name, "EngineSound needs a VehicleController and an AudioSource beside it");
    return;
  }
  source->clip = clip;
  source->loop = true;
  // Start at the idle pitch, so the first Update glides from there.
  source->pitch = PitchFor(controller->powertrain.idleRPM);
}

[[gnu::hot]] void EngineSound::Update(float deltaTime) {
  if (!controller || !source) return;
  if (!controller->EngineRunning()) {
    if (source->IsPlaying()) source->Stop();
    return;
  }
  const float rpm = controller->EngineRPM();
  // An exponential share keeps the glide independent of frame rate: at 0.08 s, a 1/60 s frame
  // covers about 19% of the gap.
  const float follow = response > 0.0f ? 1.0f - std::exp(-deltaTime / response) : 1.0f;
  source->pitch += (PitchFor(rpm) - source->pitch) * follow;
  source->volume = minVolume + (maxVolume - minVolume) * Revs(rpm);
  if (!source->IsPlaying()) source->Play();
}

void EngineSound::Disabled() {
  if (source) source->Stop();
}

}  // namespace vehicle
