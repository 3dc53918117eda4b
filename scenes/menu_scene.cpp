// The menu scene: coin balance, one button per level, loading screen.
#include <fmt/format.h>

#include "engine/audio_source.h"
#include "engine/engine.h"
#include "menus/main_menu_manager.h"
#include "scenes/scenes.h"
#include "scenes/ui_factory.h"

namespace scenes {

void BuildMainMenu(engine::Engine& e) {
  auto& controller = e.CreateObject("MainMenuManager");
  auto& menu = controller.AddComponent<menus::MainMenuManager>();

  auto& musicObject = e.CreateObject("music");
  auto& music = musicObject.AddComponent<engine::AudioSource>();
  music.clip = "menu_music";
  music.loop = true;
  music.playOnAwake = true;
  menu.music = &musicObject;

  auto& canvas = ui::Canvas(e);
  ui::FullPanel(e, "Background", canvas, {0.1f, 0.16f, 0.22f, 1.0f}, true);
  auto& panel = ui::FullPanel(e, "levelSelectionPanel", canvas, {0, 0, 0, 0}, true);
  ui::Text(e, "Heading", panel, {{0.5f, 0.9f}, {0, 0}, {600, 60}}, "Select Level", 44.0f);
  for (int i = 0; i < kLevelCount; ++i) {
    const int col = i % 5, row = i / 5;
    const ui::Place place{{0.5f, 0.72f}, {(col - 2) * 190.0f, -row * 110.0f}, {160, 90}};
    auto& button = ui::Button(e, fmt::format("Level{}", i), panel, place, std::to_string(i + 1),
                              [&menu, i] { menu.LevelSelect(i); });
    menu.levels.push_back(&button.gameObject());
  }
  menu.loadingPanel = &ui::FullPanel(e, "loadingPanel", canvas, {0.05f, 0.05f, 0.08f, 0.95f});
  ui::Text(e, "LoadingText", *menu.loadingPanel, {{0.5f, 0.5f}, {0, 0}, {400, 60}}, "Loading...", 36.0f);
}

}  // namespace scenes
