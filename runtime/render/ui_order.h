// UI order: the one draw order of the engine's UI (roots in creation
// order, each parent before its children, later siblings on top), and the
// pointer's way through it: a press goes to the topmost element drawn
// under the pointer, and from there to the nearest button at or above it,
// as long as that button is active and interactable. An opaque panel over
// a button therefore shields it. Depends on engine/.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace engine {
class Engine;
class GameObject;
class UIButton;
}  // namespace engine

namespace runtime {

// The screen roots (canvases, roots with a UIRect, and roots that describe what they draw) in UI
// draw order: by their sortingOrder, then in creation order.
std::vector<engine::GameObject*> UIRoots(const engine::Engine& engine);

// `object` and everything under it, inactive objects included, in draw order.
void VisitDrawOrder(engine::GameObject& object, const std::function<void(engine::GameObject&)>& visit);

// Whether `object` draws something that takes the pointer: a coloured rectangle, an image or a button.
bool TakesPointer(const engine::GameObject& object);

// The button a press at `point` (reference pixels) reaches, or null.
engine::UIButton* ButtonAt(const engine::Engine& engine, const glm::vec2& point);

}  // namespace runtime
