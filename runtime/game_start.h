// Game start-up shared by the window and the headless runtime: registers
// the scenes and builds the first one, the splash screen, or for quick
// play straight the gameplay scene with a chosen level and truck (written
// to the store as the menu would).
#pragma once

#include <optional>

namespace engine {
class Engine;
}

namespace runtime {

struct QuickPlay {
  int level = 0;  // store indices, from 0
  int truck = 0;
};

void StartGame(engine::Engine& engine, const std::optional<QuickPlay>& quickPlay);

// The window's word that progress will not be saved (the store's trouble),
// once, as a dialog of the game's own over the first scene: the frame loop
// runs on behind it. Nothing when the store is fine.
void NoticeUnsavedProgress(engine::Engine& engine);

// Developer switch: the platform the links and store addresses follow
// (default: the one the program runs on). Applied by StartGame.
enum class PlatformChoice { Native, Desktop, Android, IPhone };
void SetPlatform(PlatformChoice choice);

}  // namespace runtime
