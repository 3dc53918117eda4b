// Small helpers the scene builders use to lay out UI: panels, texts,
// images and buttons, sized in reference pixels of a 1280x720 screen.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/engine.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"

namespace scenes::ui {

struct Place {
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 offset{0.0f};
  glm::vec2 size{200.0f, 60.0f};
};

// A dialog's colours: the screen dimmed behind it, and its box, opaque so that
// what lies behind (the menu's title and buttons) does not show through.
constexpr glm::vec4 kDialogDim{0.0f, 0.0f, 0.0f, 0.55f};
constexpr glm::vec4 kDialogBox{0.07f, 0.09f, 0.12f, 1.0f};

// The screen-filling root every scene's UI hangs from.
engine::GameObject& Canvas(engine::Engine& e);
engine::GameObject& Panel(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                          glm::vec4 color, bool active = false);
engine::GameObject& FullPanel(engine::Engine& e, const std::string& name, engine::GameObject& parent, glm::vec4 color,
                              bool active = false);
engine::UIText& Text(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                     const std::string& text, float fontSize = 28.0f);
engine::UIImage& Image(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                       glm::vec4 color);
engine::UIButton& Button(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                         const std::string& label, std::function<void()> onClick);

}  // namespace scenes::ui
