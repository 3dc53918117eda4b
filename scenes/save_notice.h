// The save notice: told once, in the game's own UI, when this session's
// progress cannot be saved (the store's trouble). A dialog over every
// scene that stays through scene loads until its OK button is pressed;
// the frames go on behind it.
#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace scenes {

// Builds the notice with `text`; meant for Engine::BuildNow once the first scene is there.
void BuildSaveNotice(engine::Engine& engine, const std::string& text);

}  // namespace scenes
