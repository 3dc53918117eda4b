// The menu's two reward calendars: the game's own seven-day calendar
// (opens by itself when a reward waits) and the daily-rewards package's
// window (opened from the main panel), each with its button on the main
// panel. Both are modal over the main panel, so they never lie over each
// other.
#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
namespace menus {
class MainMenuManager;
}

namespace scenes {

void BuildRewardCalendars(engine::Engine& e, engine::GameObject& canvas, engine::GameObject& mainPanel,
                          menus::MainMenuManager& menu);

}  // namespace scenes
