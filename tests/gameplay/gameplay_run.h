// A fixture for tests on the real gameplay scene: starts a level with the
// stored choice, optionally with the sound service the splash scene makes,
// runs frames of 1/60 s and reads what was played.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/audio_manager.h"
#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "engine/settings_store.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "scenes/scenes.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_settings.h"

class GameplayRun : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  GameplayRun() {
    engine::SetLogSink({});
    scenes::RegisterAll(e);
    vehicle::Settings() = vehicle::VehicleSettings{};
  }
  ~GameplayRun() override { engine::SetLogSink(engine::StderrSink()); }

  // The sound service as the splash scene makes it; it outlives scene loads.
  core::AudioManager& AddSoundService() {
    auto& holder = e.CreateObject("AudioManager");
    source = &holder.AddComponent<engine::AudioSource>();
    auto& sound = holder.AddComponent<core::AudioManager>();
    sound.clips = {"button_click", "victory", "loss", "gas", "refuel", "popup", "coins_falling", "reward"};
    return sound;
  }

  // Starts the gameplay scene with this level and truck chosen, and runs its first frame.
  gameplay::GameManager& Start(int level, int truck = 0) {
    e.store().SetInt(core::keys::SelectedLevel, level);
    e.store().SetInt(core::keys::SelectedVehicle, truck);
    e.LoadSceneNow("Gameplay");
    e.Frame(kFrame);
    return *gameplay::GameManager::instance;
  }

  void Run(double seconds) {
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) e.Frame(kFrame);
  }
  // Runs frames until `done` holds, at most `limit` seconds; returns the seconds it took.
  double RunUntil(const std::function<bool()>& done, double limit = 10.0) {
    const double start = e.time.time;
    for (long i = 0, n = std::lround(limit / kFrame); i < n && !done(); ++i) e.Frame(kFrame);
    return e.time.time - start;
  }

  // How often the sound service played `clip` once (one-shots).
  int Played(const std::string& clip) const {
    return source ? static_cast<int>(std::count(source->oneShots.begin(), source->oneShots.end(), clip)) : 0;
  }

  gameplay::GameManager& gm() { return *gameplay::GameManager::instance; }
  gameplay::LevelManager& Level() { return *gm().levelClone->GetComponent<gameplay::LevelManager>(); }
  vehicle::VehicleController& Truck() { return *gm().playerClone->GetComponent<vehicle::VehicleController>(); }
  engine::RigidBody& Body() { return *gm().playerClone->GetComponent<engine::RigidBody>(); }
  engine::SettingsStore& store() { return e.store(); }

  // Sets the truck down at `at` (its height kept above the ground), at rest.
  void PlaceTruck(glm::vec3 at) {
    at.y = gm().playerClone->Position().y;
    gm().playerClone->SetPosition(at);
    Body().SetVelocity(glm::vec3(0.0f));
    Body().SetAngularVelocity(glm::vec3(0.0f));
  }

  engine::Engine e;
  engine::AudioSource* source = nullptr;
};
