// The rating prompt's object and panel.
#include "scenes/rate_prompt.h"

#include "engine/engine.h"
#include "menus/rate_us.h"
#include "scenes/ui_factory.h"

namespace scenes {

namespace {
constexpr int kOverScenes = 10;  // over every scene's own UI
constexpr const char* kPanelName = "ratePanel";
}  // namespace

// The buttons keep a reference to the RateUs on the root, and they sit below that same root, so
// the callbacks and their target belong to one tree.
menus::RateUs& BuildRatePrompt(engine::Engine& e, bool checkRateOnStart) {
  auto& root = e.CreateObject("RatingPrompt");
  auto& rect = root.AddComponent<engine::UIRect>();
  rect.stretch = true;
  rect.sortingOrder = kOverScenes;
  auto& rate = root.AddComponent<menus::RateUs>();
  rate.checkRateOnStart = checkRateOnStart;

  // The panel has to carry this exact name, because the menu finds an existing prompt by looking
  // it up.
  auto& panel = ui::FullPanel(e, kPanelName, root, ui::kDialogDim);
  rate.ratePanel = &panel;
  auto& box = ui::Panel(e, "ratePanelBox", panel, {{0.5f, 0.5f}, {0, 0}, {700, 300}}, ui::kDialogBox, true);
  ui::Text(e, "RateHeading", box, {{0.5f, 0.82f}, {0, 0}, {640, 56}}, "Enjoying Haulway?", 40.0f);
  ui::Text(e, "RateText", box, {{0.5f, 0.58f}, {0, 0}, {640, 44}}, "Rate us on the store, it helps a lot!", 28.0f);
  ui::Button(e, "Rate", box, {{0.2f, 0.2f}, {0, 0}, {190, 60}}, "Rate now", [&rate] { rate.Rate(); });
  ui::Button(e, "LaterRate", box, {{0.5f, 0.2f}, {0, 0}, {190, 60}}, "Later", [&rate] { rate.LaterRate(); });
  ui::Button(e, "NeverRate", box, {{0.8f, 0.2f}, {0, 0}, {190, 60}}, "Never", [&rate] { rate.NeverRate(); });
  return rate;
}

void PlaceMenuRatePrompt(engine::Engine& e) {
  // No panel found means no prompt to share, so a complete one is built and the function ends
  // there.
  engine::GameObject* shared = e.Find(kPanelName);
  if (!shared) {
    BuildRatePrompt(e, true);
    return;
  }
  // This copy gets neither a rect nor buttons of its own. The shared panel's buttons still call
  // the RateUs that built them, not this one.
  auto& copy = e.CreateObject("RatingPrompt");
  auto& rate = copy.AddComponent<menus::RateUs>();
  rate.ratePanel = shared;
  rate.checkRateOnStart = true;
}

}  // namespace scenes
