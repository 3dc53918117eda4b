// The long-lived services: objects that live for the whole run whichever
// way the game starts (the splash scene on a normal start, quick play
// straight into a level), with the stored settings they apply at start.
#pragma once

namespace engine {
class Engine;
}

namespace scenes {

// Builds the services and applies the stored settings. Meant to run inside
// a scene builder or Engine::BuildNow; a second call leaves copies that
// remove themselves (each service keeps a single instance).
void BuildServices(engine::Engine& engine);

// The ad manager with this game's ad ids. The splash scene's copy lives for
// the whole run; the menu scene holds one too, which removes itself then.
void BuildAdManager(engine::Engine& engine);

// The cross-promotion catalogue with its icon, on a canvas of its own that
// draws over every scene's UI. Part of the services; the menu scene holds
// a copy too, which removes itself when the services are there.
void BuildCrossPromo(engine::Engine& engine);

}  // namespace scenes
