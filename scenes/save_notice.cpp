// The save notice's dialog.
#include "scenes/save_notice.h"

#include "engine/engine.h"
#include "scenes/ui_factory.h"

namespace scenes {

namespace {
constexpr int kOverEverything = 20;  // over the scenes, the promotion and the rating prompt
}  // namespace

// Everything hangs under one root object, so keeping or destroying that root keeps or removes the
// whole dialog.
void BuildSaveNotice(engine::Engine& e, const std::string& text) {
  auto& root = e.CreateObject("SaveNotice");
  auto& rect = root.AddComponent<engine::UIRect>();
  rect.stretch = true;
  rect.sortingOrder = kOverEverything;
  // Without this, the next scene load would take the notice away before the player has pressed OK.
  e.DontDestroyOnLoad(root);
  auto& panel = ui::FullPanel(e, "SaveNoticePanel", root, ui::kDialogDim, true);
  auto& box = ui::Panel(e, "SaveNoticeBox", panel, {{0.5f, 0.5f}, {0, 0}, {760, 320}}, ui::kDialogBox, true);
  ui::Text(e, "SaveNoticeHeading", box, {{0.5f, 0.84f}, {0, 0}, {700, 56}}, "Progress not saved", 40.0f);
  ui::Text(e, "SaveNoticeText", box, {{0.5f, 0.52f}, {0, 0}, {700, 130}}, text, 24.0f);
  // The captured root reference is still valid on a press, because the button is itself a
  // descendant of root.
  ui::Button(e, "SaveNoticeOK", box, {{0.5f, 0.16f}, {0, 0}, {190, 60}}, "OK", [&e, &root] { e.Destroy(root); });
}

}  // namespace scenes
