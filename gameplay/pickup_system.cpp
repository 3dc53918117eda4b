// PickupSystem: the pickup and drop sequences, in game time.
#include "gameplay/pickup_system.h"

#include "engine/animator.h"
#include "engine/box_collider.h"
#include "engine/log.h"
#include "gameplay/active_vehicle.h"
#include "gameplay/checkpoint_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "gameplay/player_manager.h"
#include "minimap/map_marker.h"

namespace gameplay {
namespace {

// Without a GameManager the run counts as still going. The routines ask again after each wait,
// because the level can end while they are suspended.
bool RunEnded() { return GameManager::instance && GameManager::instance->LevelEnded(); }

// Control is already gone since TriggerEnter(); it is taken again here from whichever truck is
// active by now, along with the engine.
void StopTruck() {
  if (vehicle::VehicleController* truck = ActiveVehicle()) {
    truck->KillEngine();
    truck->canControl = false;
  }
}

}  // namespace

void PickupSystem::Enabled() { StartRoutine(ShowCheckpointMessage()); }

engine::Routine PickupSystem::ShowCheckpointMessage() {
  co_await engine::wait(1.0);
  if (RunEnded()) co_return;
  if (CheckpointManager::instance)
    CheckpointManager::instance->ShowCheckpointMessage(checkpointHeader.empty() ? "Objective" : checkpointHeader,
                                                       checkpointMessage);
}

void PickupSystem::TriggerEnter(engine::Collider& other) {
  if (other.gameObject().tag != "Player" || RunEnded()) return;
  // Once only: the engine drops the other truck colliders' events of this step too.
  if (auto* volume = gameObject().GetComponent<engine::BoxCollider>()) volume->SetEnabled(false);
  // Control goes at once, but the engine is stopped only after the routine's first wait: 1 s in
  // Drop(), 2 s in Leave().
  if (vehicle::VehicleController* truck = ActiveVehicle()) truck->canControl = false;
  if (selectTaskType == TaskType::Drop) {
    engine::Log("DropCondition Running");
    StartRoutine(Drop());
  } else {
    StartRoutine(Leave());
  }
  if (minimapItem)
    if (auto* marker = minimapItem->GetComponent<minimap::MapMarker>()) {
      minimapItem = nullptr;  // Remove() destroys the marker's object at once
      marker->Remove();
    }
}

// Turning the fade off only clears the animator's flag and leaves the panel active, so callers
// must switch the panel off themselves.
void PickupSystem::Fade(bool on) {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->fadePanel) return;
  if (on) gm->fadePanel->SetActive(true);
  if (auto* animator = gm->fadePanel->GetComponent<engine::Animator>()) animator->SetBool("FadeIn", on);
}

// Used where a routine gives up after Fade(true): the panel goes away at once, without time for
// the fade back.
void PickupSystem::ClearFade() {
  Fade(false);
  if (GameManager::instance && GameManager::instance->fadePanel) GameManager::instance->fadePanel->SetActive(false);
}

// With no truck or no leave position the truck stays where it is, and the sequence still carries
// on.
void PickupSystem::SetDownAtLeavePosition() {
  vehicle::VehicleController* truck = ActiveVehicle();
  if (!truck || !leavePosition) return;
  truck->gameObject().SetPosition(leavePosition->Position());
  truck->gameObject().SetRotation(leavePosition->Rotation());
}

engine::Routine PickupSystem::Leave() {
  co_await engine::wait(2.0);
  if (RunEnded()) co_return;
  StopTruck();
  Fade(true);
  co_await engine::wait(0.5);
  if (RunEnded()) {
    ClearFade();
    co_return;
  }
  SetDownAtLeavePosition();
  Pick();
  Fade(false);
  co_await engine::wait(0.5);
  // Comes before the check below, so that a run which ended during the last wait does not keep the
  // panel active.
  if (GameManager::instance && GameManager::instance->fadePanel) GameManager::instance->fadePanel->SetActive(false);
  if (RunEnded()) co_return;
  AdvanceSequence();
}

// The cargo is looked up on the GameManager's playerClone. If it or the chosen load is not set,
// nothing is loaded, yet Leave() still advances the level.
void PickupSystem::Pick() {
  GameManager* gm = GameManager::instance;
  auto* cargo = gm && gm->playerClone ? gm->playerClone->GetComponent<PlayerManager>() : nullptr;
  if (!cargo) return;
  engine::GameObject* load = nullptr;
  switch (selectPickupType) {
    case PickupType::Wood: load = cargo->wood; break;
    case PickupType::Pipes: load = cargo->pipes; break;
    case PickupType::Barrels: load = cargo->barrels; break;
    case PickupType::Rocks: load = cargo->rocks; break;
    case PickupType::Haystacks: load = cargo->haystacks; break;
  }
  if (!load) return;
  // StackLoad() expects the load to be on already: it sweeps inactive loads out of the stack,
  // which is also how those switched off by Drop() leave it.
  load->SetActive(true);
  cargo->StackLoad(*load);  // on top of what is already loaded
}

// Truck stopped and fade begun at 1.0 s, truck moved at 1.5 s, cargo unloaded and level advanced
// at 2.0 s.
engine::Routine PickupSystem::Drop() {
  co_await engine::wait(1.0);
  if (RunEnded()) co_return;
  StopTruck();
  Fade(true);
  co_await engine::wait(0.5);
  if (RunEnded()) {
    ClearFade();
    co_return;
  }
  SetDownAtLeavePosition();
  co_await engine::wait(0.5);
  Fade(false);
  if (RunEnded()) {
    ClearFade();
    co_return;
  }
  engine::Log("Loading = true");
  vehicle::VehicleController* truck = ActiveVehicle();
  // All five loads go, whatever selectPickupType says. Their stacked positions stay until the next
  // StackLoad() puts them back to deck height.
  if (auto* cargo = truck ? truck->gameObject().GetComponent<PlayerManager>() : nullptr)
    for (engine::GameObject* load : {cargo->wood, cargo->pipes, cargo->barrels, cargo->haystacks, cargo->rocks})
      if (load) load->SetActive(false);
  // Advancing switches this checkpoint off, which stops this routine at its
  // next wait; the steps below still run, as there is none.
  AdvanceSequence();
  engine::Log("Before 2nd Wait");
  engine::Log("Loading = False");
  if (GameManager::instance && GameManager::instance->fadePanel) GameManager::instance->fadePanel->SetActive(false);
}

// CheckLevelStatus() runs with the number already raised. Once the run has ended, the number stays
// as it is.
void PickupSystem::AdvanceSequence() {
  GameManager* gm = GameManager::instance;
  auto* level = gm && gm->levelClone ? gm->levelClone->GetComponent<LevelManager>() : nullptr;
  if (!level || RunEnded()) return;
  ++level->checkpointNumber;
  level->CheckLevelStatus();
}

void PickupSystem::RemapReferences(const engine::CloneMap& map) {
  map.Fix(leavePosition);
  map.Fix(minimapItem);
}

}  // namespace gameplay
