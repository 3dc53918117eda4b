// Builders of the gameplay scene's parts, each in its own file.
#pragma once

#include "engine/engine.h"
#include "scenes/trucks.h"

namespace scenes {

// The ground and whatever stands on it for every level.
engine::GameObject& BuildWorld(engine::Engine& e);
// Level `index`: an inactive object with a LevelManager, spawn point and checkpoints.
engine::GameObject& BuildLevel(engine::Engine& e, int index);
// What level `index` asks of the player: each checkpoint's task and message,
// a fuel station, an obstacle that must stay off the ground, an animal.
void AddLevelGameplay(engine::Engine& e, engine::GameObject& level, int index);
// The look of a truck (body and wheels, no physics) standing at the parent's origin.
engine::GameObject& BuildTruckLook(engine::Engine& e, engine::GameObject& parent, const TruckDef& def);
// The template (prefab) of truck `index`.
engine::GameObject& BuildTruckTemplate(engine::Engine& e, const TruckDef& def, int index);

}  // namespace scenes
