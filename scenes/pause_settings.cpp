// Settings controls for a panel: three control-type buttons with their
// selection marks, and the sound and music switches with on and off marks.
#include "scenes/pause_settings.h"

#include <algorithm>
#include <fmt/format.h>

#include "menus/pause_setting_manager.h"

namespace scenes {
namespace {

using engine::GameObject;

constexpr glm::vec4 kArea{0.12f, 0.15f, 0.2f, 0.95f};
constexpr glm::vec4 kMark{0.3f, 0.85f, 0.35f, 1.0f};
constexpr glm::vec4 kOn{0.3f, 0.85f, 0.35f, 1.0f};
constexpr glm::vec4 kOff{0.85f, 0.25f, 0.2f, 1.0f};

// A frame drawn round a control-type button while it is the chosen one.
GameObject& SelectionMark(engine::Engine& e, const char* name, GameObject& button, glm::vec2 size) {
  // The panel is 12 larger than the button each way and fully transparent, so only its two bars
  // show. For a button 56 high the panel is 68 high; each bar is 6 high and shifted 3 inwards, so
  // it fills the outer 6 and leaves the button's face uncovered.
  auto& mark = ui::Panel(e, name, button, {{0.5f, 0.5f}, {0, 0}, size + glm::vec2(12.0f)}, {0, 0, 0, 0});
  ui::Image(e, fmt::format("{}Top", name), mark, {{0.5f, 1.0f}, {0, -3}, {size.x + 12, 6}}, kMark);
  ui::Image(e, fmt::format("{}Bottom", name), mark, {{0.5f, 0.0f}, {0, 3}, {size.x + 12, 6}}, kMark);
  return mark;
}

// The On and Off marks of one switch are both built here at the same spot, 85% across the button,
// so they cover each other unless just one is active.
GameObject& StateMark(engine::Engine& e, const char* name, GameObject& button, const char* text, glm::vec4 color) {
  auto& mark = ui::Panel(e, name, button, {{0.85f, 0.5f}, {0, 0}, {64, 40}}, color);
  ui::Text(e, fmt::format("{}Text", name), mark, {{0.5f, 0.5f}, {0, 0}, {64, 40}}, text, 22.0f);
  return mark;
}

}  // namespace

// The manager is added before any control because every button callback keeps a reference to it;
// it has to live as long as the buttons do. The music pointer is stored as given, without a null
// check.
menus::PauseSettingManager& AddPauseSettings(engine::Engine& e, GameObject& panel, const ui::Place& area,
                                             engine::AudioSource* music) {
  auto& settings = panel.AddComponent<menus::PauseSettingManager>();
  settings.musicSource = music;
  auto& box = ui::Panel(e, "SettingsControls", panel, area, kArea, true);
  ui::Text(e, "ControlsHeading", box, {{0.5f, 0.9f}, {0, 0}, {area.size.x, 40}}, "Controls", 30.0f);

  // The member pointer names the manager's field that receives the mark, so one loop can fill
  // three different fields.
  struct Choice {
    int type;
    const char* label;
    GameObject* menus::PauseSettingManager::*mark;
    const char* markName;
  };
  const Choice choices[] = {
      {0, "Steering", &menus::PauseSettingManager::steeringSelection, "steeringSelection"},
      {1, "Buttons", &menus::PauseSettingManager::touchSelection, "touchSelection"},
      {2, "Tilt", &menus::PauseSettingManager::tiltSelection, "tiltSelection"},
  };
  // Three buttons and two gaps of 15 leave 15 free at either side. An area 480 wide gives buttons
  // of 140 at x -155, 0 and 155, the outer edges at 225 of 240. The area must be wider than 60.
  const glm::vec2 choiceSize{(area.size.x - 60.0f) / 3.0f, 56.0f};
  for (const Choice& c : choices) {
    // The type doubles as the column: 0, 1 and 2 become -1, 0 and 1 steps from the centre. A type
    // outside that range would land outside the row.
    const float x = (static_cast<float>(c.type) - 1.0f) * (choiceSize.x + 15.0f);
    // The type is copied into the callback, since the table is gone by the time the button is
    // clicked.
    auto& button = ui::Button(e, fmt::format("SetControl{}", c.type), box, {{0.5f, 0.72f}, {x, 0}, choiceSize},
                              c.label, [&settings, type = c.type] { settings.SetControl(type); });
    // The longest label ("Steering") keeps a margin inside the narrowest copy of the panel.
    if (engine::GameObject* label = button.gameObject().FindChild(fmt::format("SetControl{}Label", c.type)))
      if (auto* text = label->GetComponent<engine::UIText>()) text->fontSize = std::min(text->fontSize, choiceSize.x / 5.8f);
    // The mark is a child of its button, so it keeps its place around it wherever the button is
    // laid out.
    settings.*c.mark = &SelectionMark(e, c.markName, button.gameObject(), choiceSize);
  }

  const glm::vec2 switchSize{area.size.x - 40.0f, 60.0f};
  auto& sound = ui::Button(e, "SetSound", box, {{0.5f, 0.45f}, {0, 0}, switchSize}, "Sound", [&settings] { settings.SetSound(); });
  // Both marks are handed over as built; nothing here picks which of the two shows first.
  settings.soundOn = &StateMark(e, "soundOn", sound.gameObject(), "On", kOn);
  settings.soundOff = &StateMark(e, "soundOff", sound.gameObject(), "Off", kOff);
  auto& musicButton =
      ui::Button(e, "SetMusic", box, {{0.5f, 0.22f}, {0, 0}, switchSize}, "Music", [&settings] { settings.SetMusic(); });
  settings.musicOn = &StateMark(e, "musicOn", musicButton.gameObject(), "On", kOn);
  settings.musicOff = &StateMark(e, "musicOff", musicButton.gameObject(), "Off", kOff);
  return settings;
}

}  // namespace scenes
