// UI layout helpers for the scene builders.
#include "scenes/ui_factory.h"

namespace scenes::ui {
namespace {
// Builds UI objects under a given parent and hands back the component or object the caller goes on
// to adjust. Panels, texts, images and buttons get their UIRect from a Place through one shared
// step, while the canvas and full panels stretch theirs instead and take no Place. A button is
// assembled from the same pieces, with its caption made as a text object of its own.
engine::UIRect& Rect(engine::GameObject& o, const Place& place) {
  auto& r = o.AddComponent<engine::UIRect>();
  r.anchor = place.anchor;
  r.offset = place.offset;
  r.size = place.size;
  return r;
}
}  // namespace

engine::GameObject& Canvas(engine::Engine& e) {
  auto& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<engine::UIRect>().stretch = true;
  return canvas;
}

// The active flag is applied last, and the header defaults it to false, so a panel starts hidden
// unless the caller passes true.
engine::GameObject& Panel(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                          glm::vec4 color, bool active) {
  auto& o = e.CreateObject(name, &parent);
  Rect(o, place).color = color;
  o.SetActive(active);
  return o;
}

engine::GameObject& FullPanel(engine::Engine& e, const std::string& name, engine::GameObject& parent, glm::vec4 color,
                              bool active) {
  auto& o = e.CreateObject(name, &parent);
  auto& r = o.AddComponent<engine::UIRect>();
  r.stretch = true;
  r.color = color;
  o.SetActive(active);
  return o;
}

engine::UIText& Text(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                     const std::string& text, float fontSize) {
  auto& o = e.CreateObject(name, &parent);
  Rect(o, place);
  auto& t = o.AddComponent<engine::UIText>();
  t.text = text;
  t.fontSize = fontSize;
  return t;
}

engine::UIImage& Image(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                       glm::vec4 color) {
  auto& o = e.CreateObject(name, &parent);
  Rect(o, place);
  auto& image = o.AddComponent<engine::UIImage>();
  image.color = color;
  return image;
}

engine::UIButton& Button(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Place& place,
                         const std::string& label, std::function<void()> onClick) {
  auto& o = e.CreateObject(name, &parent);
  Rect(o, place).color = glm::vec4(0.95f, 0.62f, 0.1f, 1.0f);
  auto& b = o.AddComponent<engine::UIButton>();
  b.AddListener(std::move(onClick));
  // The label hangs from the button, centred and as large as it, so it moves and hides with the
  // button. A button named "Play" gets a child named "PlayLabel".
  Text(e, name + "Label", o, Place{{0.5f, 0.5f}, {0.0f, 0.0f}, place.size}, label, 26.0f);
  return b;
}

}  // namespace scenes::ui
