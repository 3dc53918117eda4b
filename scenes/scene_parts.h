// Builders of the gameplay scene's parts, each in its own file.
#pragma once

#include "engine/engine.h"
#include "scenes/level_file.h"
#include "scenes/trucks.h"

namespace scenes {

// The ground under every level, the camera in the light of the level being played, the speed readout.
engine::GameObject& BuildWorld(engine::Engine& e, const LevelFile& played);
// Level `index` from its file: an inactive object with a LevelManager, spawn
// point and checkpoints; with its landscape (terrain, road furniture, scenery)
// when it is the level being played.
engine::GameObject& BuildLevel(engine::Engine& e, int index, const LevelFile& file, bool withLandscape);
// The landscape of the level being played (terrain, road furniture, scenery), under `level`.
void BuildLandscape(engine::Engine& e, engine::GameObject& level, const LevelFile& file);
// What the level asks of the player: each checkpoint's task and message,
// fuel stations, obstacles that must stay off the ground, animals.
void AddLevelGameplay(engine::Engine& e, engine::GameObject& level, const LevelFile& file);
// The fuel station at `pose` (local to `level`, its Y the up of the bay's ground): refill bay, pump, canopy, sign.
engine::GameObject& BuildFuelStation(engine::Engine& e, engine::GameObject& level, const engine::Pose& pose);
// The obstacle at `pose`: a crate (returned) on a stand a truck can knock over.
engine::GameObject& BuildObstacle(engine::Engine& e, engine::GameObject& level, const engine::Pose& pose);
// The look of a truck (body and wheels, no physics) standing at the parent's origin.
engine::GameObject& BuildTruckLook(engine::Engine& e, engine::GameObject& parent, const TruckDef& def);
// The template (prefab) of truck `index`.
engine::GameObject& BuildTruckTemplate(engine::Engine& e, const TruckDef& def, int index);

// What a truck can do, worked out from the same settings its template drives with.
struct TruckFigures {
  float topSpeed;      // m/s at the governor in top gear
  float pullingPower;  // N at the driven wheels in first gear at peak torque
  float grip;          // tyre friction times the share of wheels driven
  float load;          // m² of cargo bed
};
TruckFigures FiguresOf(const TruckDef& def);

// The yard behind the splash and the menus (a root object "MenuYard"): ground
// with hills round it, a shed, fences, barrels and bales in the meadow's light;
// with `parked`, that truck stands in it and a camera circles it slowly.
engine::GameObject& BuildMenuYard(engine::Engine& e, const TruckDef* parked);

}  // namespace scenes
