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

void BuildSplash(engine::Engine& engine);
void BuildMainMenu(engine::Engine& engine);
void BuildGameplay(engine::Engine& engine);

}  // namespace scenes
