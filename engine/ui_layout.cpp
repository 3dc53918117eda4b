// UI layout. Anchors count from the bottom left of the parent, as the
// scene builders place elements (y up), and are turned into top-left
// screen coordinates here.
#include "engine/ui_layout.h"

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/ui_rect.h"

namespace engine {

glm::vec2 CanvasFor(glm::vec2 windowSize) {
  if (!(windowSize.x > 0.0f) || !(windowSize.y > 0.0f)) return kCanvasSize;
  const float aspect = windowSize.x / windowSize.y, reference = kCanvasSize.x / kCanvasSize.y;
  if (aspect >= reference) return {kCanvasSize.y * aspect, kCanvasSize.y};
  return {kCanvasSize.x, kCanvasSize.x / aspect};
}

ScreenRect LayoutRect(const GameObject& object) {
  const Engine& e = object.engine();
  const ScreenRect parent = object.Parent() ? LayoutRect(*object.Parent())
                                            : ScreenRect{{0.0f, e.uiTopFree}, e.uiCanvas - glm::vec2(0.0f, e.uiBottomFree)};
  const UIRect* rect = object.GetComponent<UIRect>();
  if (!rect) return parent;
  if (rect->stretch) return parent;
  const glm::vec2 size = parent.Size();
  // Anchor and offset are measured upwards from the parent's bottom edge.
  const glm::vec2 pivotAt{parent.min.x + rect->anchor.x * size.x + rect->offset.x,
                          parent.max.y - rect->anchor.y * size.y - rect->offset.y};
  const glm::vec2 topLeft{pivotAt.x - rect->pivot.x * rect->size.x, pivotAt.y - (1.0f - rect->pivot.y) * rect->size.y};
  return ScreenRect{topLeft, topLeft + rect->size};
}

}  // namespace engine
