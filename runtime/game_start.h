// How the runtimes start the game without knowing it: the program (app/)
// hands each runtime the game's start-up and its save notice, and the
// runtime calls them once its engine is there.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace runtime {

struct QuickPlay {
  int level = 0;  // store indices, from 0
  int truck = 0;
};

struct GameStart {
  // Registers the game's scenes and builds the first one: the splash
  // screen, or for quick play straight the gameplay scene.
  std::function<void(engine::Engine&, const std::optional<QuickPlay>&)> start;
  // Builds the player's notice that progress will not be saved, with its
  // text, once the first scene is there; the frames go on behind it.
  std::function<void(engine::Engine&, const std::string& text)> saveNotice;
};

// The window's word that progress will not be saved, once, through the
// game's notice: `why` or else the store's trouble. Nothing when both are empty.
void NoticeUnsavedProgress(engine::Engine& engine, const GameStart& game, const std::string& why = {});

}  // namespace runtime
