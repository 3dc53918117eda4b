// Engine sound tests on a real engine with the real vehicle controller:
// the note's pitch across the rev range, and the loop that runs with the
// engine and stops with it.
#include <gtest/gtest.h>

#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "vehicle/engine_sound.h"
#include "vehicle/vehicle_controller.h"

namespace {

// Steps an engine in fixed frames with a truck that carries a controller, an audio source and the
// engine sound. The tests change the controller's engine state and read the result from the
// source: clip, pitch, playing or not, and how often play began. The pitch curve is checked
// directly through PitchFor(), without running frames.
constexpr double kFrame = 1.0 / 60.0;

class EngineNote : public ::testing::Test {
 protected:
  EngineNote() {
    engine::SetLogSink({});
    auto& truck = e.CreateObject("Truck");
    auto& body = truck.AddComponent<engine::RigidBody>();
    body.mass = 3500.0f;
    body.useGravity = false;  // no ground here: it stands still at idle
    controller = &truck.AddComponent<vehicle::VehicleController>();
    source = &truck.AddComponent<engine::AudioSource>();
    sound = &truck.AddComponent<vehicle::EngineSound>();
  }
  ~EngineNote() override { engine::SetLogSink(engine::StderrSink()); }
  void Run(double seconds) {
    // Rounded, because the division can land just under a whole number and a plain cast would lose
    // a frame. Run(0.2) is 12 frames.
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) e.Frame(kFrame);
  }

  // Owns the truck and its components; the pointers below are borrowed from it.
  engine::Engine e;
  vehicle::VehicleController* controller = nullptr;
  engine::AudioSource* source = nullptr;
  vehicle::EngineSound* sound = nullptr;
};

TEST_F(EngineNote, PitchRunsFromIdleToFullRevsAndNoFurther) {
  const float idle = controller->powertrain.idleRPM, full = controller->powertrain.maxRPM;
  struct Case {
    float rpm;
    float pitch;
  };
  // The midpoint shows that the pitch rises in a straight line between idle and full revs; the
  // first and last cases show it held at the ends.
  const Case cases[] = {
      {0.0f, sound->minPitch},
      {idle, sound->minPitch},
      {(idle + full) / 2, (sound->minPitch + sound->maxPitch) / 2},
      {full, sound->maxPitch},
      {full * 3, sound->maxPitch},
  };
  for (const Case& c : cases) EXPECT_NEAR(sound->PitchFor(c.rpm), c.pitch, 1e-4f) << c.rpm << " rpm";
}

TEST_F(EngineNote, LoopsTheEngineClipWhileTheEngineRunsAtThePitchOfItsRevs) {
  Run(1.0);
  EXPECT_EQ(source->clip, "engine");
  EXPECT_TRUE(source->loop);
  EXPECT_TRUE(source->IsPlaying());
  // After 60 frames a count of 1 means play was called once, not again on each frame.
  EXPECT_EQ(source->playCount, 1) << "the loop restarted";
  EXPECT_NEAR(source->pitch, sound->PitchFor(controller->EngineRPM()), 0.01f);

  controller->KillEngine();
  Run(0.2);
  EXPECT_FALSE(source->IsPlaying());

  controller->StartEngine();
  Run(0.2);
  EXPECT_TRUE(source->IsPlaying());
  // One start from the first run and one from the restart.
  EXPECT_EQ(source->playCount, 2);
}

TEST_F(EngineNote, WithoutAnAudioSourceItSaysSoOnceAndDoesNothing) {
  engine::LogCapture log;
  auto& bare = e.CreateObject("Bare");
  // The fixture's truck already has a controller, so this second one is kept from registering as
  // the player.
  bare.AddComponent<vehicle::VehicleController>().registerAsPlayer = false;
  bare.AddComponent<vehicle::EngineSound>();
  Run(0.5);
  // The sound runs for 30 frames, so a message on each would give 30 lines. The fixture's truck
  // runs in the same frames and must log nothing either.
  EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
