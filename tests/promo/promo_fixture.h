// The cross-promotion tests' fixture: a real engine holding the game's own
// catalogue object and icon (as the services build them), a log capture,
// and small helpers to drive rotation passes and read the icon.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/settings_keys.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "promo/cross_promo.h"
#include "scenes/services.h"

namespace promo_test {

using promo::CrossPromo;
inline constexpr double kFrame = 1.0 / 60.0;

class PromoFixture : public ::testing::Test {
 protected:
  PromoFixture() : PromoFixture(engine::EngineConfig{}) {}
  explicit PromoFixture(const engine::EngineConfig& config) : e(config) {
    engine::SetLogSink({});
    e.platform.packageId = "me";
  }
  ~PromoFixture() override { engine::SetLogSink(engine::StderrSink()); }

  // The game's catalogue object and icon, promoting `category` until the catalogue names this app's own.
  CrossPromo& Build(CrossPromo::Category category = CrossPromo::Category::Uncategorized) {
    e.BuildNow(scenes::BuildCrossPromo);
    CrossPromo& cp = *CrossPromo::i;
    cp.selectCategory = category;
    return cp;
  }
  // A catalogue as if just fetched.
  CrossPromo& WithCatalogue(const std::string& body,
                            CrossPromo::Category category = CrossPromo::Category::Uncategorized) {
    CrossPromo& cp = Build(category);
    cp.downloadedString = body;
    return cp;
  }
  // One rotation pass; the game on the icon afterwards (its link's game).
  std::string Pass() {
    CrossPromo::i->ProcessTextData();
    return CrossPromo::i->imageLink;
  }
  void Run(double seconds) {
    for (long n = 0, count = std::lround(seconds / kFrame); n < count; ++n) e.Frame(kFrame);
  }
  int Mark(const std::string& id) { return e.store().GetInt(core::keys::CrossPromoMark(id)); }
  int GameToShow() { return e.store().GetInt(core::keys::GameToShow); }
  engine::GameObject& Icon() { return CrossPromo::i->cpIcon->gameObject(); }
  bool IconShown() { return CrossPromo::i && Icon().ActiveInHierarchy(); }
  bool Animating() { return Icon().GetComponent<engine::Animator>()->GetBool("Animate"); }
  // The log lines that start with `prefix`, in order.
  std::vector<std::string> LinesStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log.Lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // A picture of w x h of one colour.
  static std::shared_ptr<const engine::Picture> Solid(int w, int h) {
    auto p = std::make_shared<engine::Picture>();
    p->width = w;
    p->height = h;
    p->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 200);
    return p;
  }

  engine::LogCapture log;  // before the engine: the engine's teardown still logs
  engine::Engine e;
};

}  // namespace promo_test
