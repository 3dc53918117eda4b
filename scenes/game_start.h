// Game start-up, as the program hands it to the runtimes: registers the
// scenes and builds the first one, the splash screen, or for quick play
// straight the gameplay scene with a chosen level and truck (written to the
// store as the menu would).
#pragma once

#include <optional>

namespace engine {
class Engine;
}

namespace scenes {

// `level` and `truck` are store indices, from 0; no level: the splash screen.
void StartGame(engine::Engine& engine, std::optional<int> level, int truck = 0);

// Developer switch: the platform the links and store addresses follow
// (default: the one the program runs on). Applied by StartGame.
enum class PlatformChoice { Native, Desktop, Android, IPhone };
void SetPlatform(PlatformChoice choice);

}  // namespace scenes
