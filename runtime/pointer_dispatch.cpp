// Pointer dispatch.
#include "runtime/pointer_dispatch.h"

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui_button.h"
#include "runtime/render/ui_order.h"

namespace runtime {

// Collects pointer presses, moves and releases during a frame and turns them into button clicks.
// The tracker keeps each pointer's state for the engine's input, and beside it a list of events in
// arrival order. DispatchPointers offers releases to the cover, then gives the whole list to the
// buttons unless the cover was up beforehand. EndFrame has to follow both Fill and the dispatch,
// since it drops released pointers and clears the events.
void PointerTracker::Down(int id, glm::vec2 at) {
  Tracked& p = pointers[id];
  p.position = at;
  p.pressed = true;
  p.released = false;
  events.push_back({id, at, true});
}

void PointerTracker::Move(int id, glm::vec2 at) {
  auto it = pointers.find(id);
  if (it != pointers.end() && !it->second.released) it->second.position = at;
}

void PointerTracker::Up(int id, glm::vec2 at) {
  auto it = pointers.find(id);
  if (it == pointers.end() || it->second.released) return;
  it->second.position = at;
  it->second.released = true;
  events.push_back({id, at, false});
}

void PointerTracker::Fill(engine::Input& input) const {
  input.pointers.clear();
  for (const auto& [id, p] : pointers) input.pointers.push_back({id, p.position, p.pressed, p.released});
}

void PointerTracker::EndFrame() {
  std::erase_if(pointers, [](const auto& entry) { return entry.second.released; });
  for (auto& [id, p] : pointers) p.pressed = false;
  events.clear();
}

void PointerButtons::Dispatch(engine::Engine& engine, const std::vector<PointerEvent>& events) {
  // Remembered buttons belong to the scene they were pressed in, so a load forgets them before a
  // release can be compared with one.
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
    // Once a click in this list loads a scene, the releases after it click nothing.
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
