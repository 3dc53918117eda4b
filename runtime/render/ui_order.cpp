// UI order and pointer hits.
#include "runtime/render/ui_order.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_layout.h"
#include "engine/ui_rect.h"

namespace runtime {
namespace {

void TopmostUnder(engine::GameObject& object, const glm::vec2& point, engine::GameObject*& top) {
  if (!object.ActiveSelf()) return;
  if (TakesPointer(object) && engine::LayoutRect(object).Contains(point)) top = &object;
  for (engine::GameObject* child : object.Children()) TopmostUnder(*child, point, top);
}

}  // namespace

std::vector<engine::GameObject*> UIRoots(const engine::Engine& engine) {
  // Every screen element hangs under a canvas, a root with a UIRect, or is
  // a root that describes what it draws: the engine keeps those, so the
  // world's roots (levels, trucks, props) are left out of the walks.
  std::vector<engine::GameObject*> roots = engine.Canvases();
  const auto order = [](const engine::GameObject* o) {
    const auto* rect = o->GetComponent<engine::UIRect>();
    return rect ? rect->sortingOrder : 0;
  };
  std::stable_sort(roots.begin(), roots.end(),
                   [&](const engine::GameObject* a, const engine::GameObject* b) { return order(a) < order(b); });
  return roots;
}

void VisitDrawOrder(engine::GameObject& object, const std::function<void(engine::GameObject&)>& visit) {
  visit(object);
  for (engine::GameObject* child : object.Children()) VisitDrawOrder(*child, visit);
}

bool TakesPointer(const engine::GameObject& object) {
  if (object.GetComponent<engine::UIButton>() || object.GetComponent<engine::UIImage>()) return true;
  const auto* rect = object.GetComponent<engine::UIRect>();
  return rect && rect->color.a > 0.0f;
}

engine::UIButton* ButtonAt(const engine::Engine& engine, const glm::vec2& point) {
  engine::GameObject* top = nullptr;
  for (engine::GameObject* root : UIRoots(engine)) TopmostUnder(*root, point, top);
  for (engine::GameObject* o = top; o; o = o->Parent())
    if (auto* button = o->GetComponent<engine::UIButton>())
      return button->interactable && button->IsActiveAndEnabled() ? button : nullptr;
  return nullptr;
}

}  // namespace runtime
