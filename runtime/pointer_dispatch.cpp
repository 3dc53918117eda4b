// Pointer dispatch.
#include "runtime/pointer_dispatch.h"

#include "engine/engine.h"
#include "engine/ui_button.h"
#include "runtime/render/ui_order.h"

namespace runtime {

void PointerButtons::Dispatch(engine::Engine& engine, const std::vector<PointerEvent>& events) {
  if (engine.scenes.LoadCount() != loads) {
    held.clear();
    loads = engine.scenes.LoadCount();
  }
  for (const auto& e : events) {
    engine::UIButton* under = ButtonAt(engine, e.position);
    if (e.down) {
      held[e.id] = under;
      continue;
    }
    auto it = held.find(e.id);
    const bool same = it != held.end() && it->second && it->second == under;
    held.erase(e.id);
    if (same && engine.scenes.LoadCount() == loads) under->Click();
  }
}

const engine::UIButton* PointerButtons::Held(int id) const {
  auto it = held.find(id);
  return it == held.end() ? nullptr : it->second;
}

void DispatchPointers(engine::Engine& engine, PointerButtons& buttons, const std::vector<PointerEvent>& events) {
  const bool covered = engine.cover.Up();  // a close click presses nothing behind the ad
  for (const auto& e : events)
    if (!e.down && engine.cover.press && (!covered || engine.cover.Up())) engine.cover.press(e.position);
  if (!covered) buttons.Dispatch(engine, events);
}

}  // namespace runtime
