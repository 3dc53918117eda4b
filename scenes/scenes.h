// The game's three scenes: splash (build index 0), "MainMenu" (1) and
// "Gameplay" (2), and what each holds.
#pragma once

namespace engine {
class Engine;
}

namespace scenes {

inline constexpr int kLevelCount = 20;
inline constexpr int kTruckCount = 6;

void RegisterAll(engine::Engine& engine);

// Quick play: no splash and no menu, so what they would have done is done
// here (a fresh player's first-run values, the services), with `level` and
// `truck` (store indices, from 0) chosen as the menu would; then the level.
void StartQuickPlay(engine::Engine& engine, int level, int truck);

void BuildSplash(engine::Engine& engine);
void BuildMainMenu(engine::Engine& engine);
void BuildGameplay(engine::Engine& engine);

}  // namespace scenes
