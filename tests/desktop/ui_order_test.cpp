// Which button a pointer press reaches, on the real gameplay scene: the
// topmost element drawn under the pointer decides, images inside a button
// pass the press on to it, and an opaque panel over the HUD shields it.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_drawing.h"
#include "engine/ui_layout.h"
#include "engine/ui_rect.h"
#include "gameplay/game_manager.h"
#include "runtime/render/ui_order.h"
#include "scenes/scenes.h"

namespace {

// The game's scenes on a real engine, and what a pointer finds on screen.
class PointerTest : public ::testing::Test {
 protected:
  PointerTest() {
    engine::SetLogSink({});
    scenes::RegisterAll(e);
  }
  ~PointerTest() override { engine::SetLogSink(engine::StderrSink()); }

  // The centre of the active object called `name` (the last one in draw order when several share it).
  glm::vec2 CenterOf(const std::string& name) {
    engine::GameObject* found = nullptr;
    for (engine::GameObject* o : e.FindAll(name))
      if (o->ActiveInHierarchy()) found = o;
    EXPECT_NE(found, nullptr) << name;
    return found ? engine::LayoutRect(*found).Center() : glm::vec2(-1.0f);
  }
  std::string ButtonNameAt(glm::vec2 p) {
    engine::UIButton* b = runtime::ButtonAt(e, p);
    return b ? b->gameObject().name : "";
  }

  engine::Engine e;
};

class PointerOnGameplay : public PointerTest {
 protected:
  PointerOnGameplay() {
    e.store().SetInt(core::keys::SelectedLevel, 0);
    e.LoadSceneNow("Gameplay");
    e.Frame(1.0 / 60.0);
  }
};

TEST_F(PointerOnGameplay, PressesReachTheTopmostButtonUnlessSomethingCoversIt) {
  auto& gm = *gameplay::GameManager::instance;
  const glm::vec2 pause = CenterOf("LevelPause"), radio = CenterOf("ToggleMusic");
  EXPECT_EQ(ButtonNameAt(pause), "LevelPause");  // its label does not take the press
  EXPECT_EQ(ButtonNameAt(radio), "ToggleMusic");
  EXPECT_EQ(ButtonNameAt({640.0f, 400.0f}), "");  // the open road: no button there

  gm.radioLock->SetActive(true);  // an image drawn over the radio button passes the press on
  EXPECT_EQ(ButtonNameAt(radio), "ToggleMusic");

  gm.LevelPause();  // the full-screen pause panel now lies over the HUD
  EXPECT_EQ(ButtonNameAt(pause), "");
  EXPECT_EQ(ButtonNameAt(CenterOf("LevelResume")), "LevelResume");
  gm.LevelResume();
  EXPECT_EQ(ButtonNameAt(pause), "LevelPause");

  // A button that is not interactable takes the press and does nothing with it.
  e.Find("LevelPause")->GetComponent<engine::UIButton>()->interactable = false;
  EXPECT_EQ(ButtonNameAt(pause), "");
}

TEST_F(PointerOnGameplay, OnAnyWindowShapeTheUiKeepsItsProportionsAndItsPlaces) {
  engine::GameObject& pause = *e.Find("LevelPause");
  e.uiCanvas = engine::kCanvasSize;
  const engine::ScreenRect reference = engine::LayoutRect(pause);
  struct Case {
    glm::vec2 window, canvas;
  } cases[] = {
      {{1280, 720}, {1280, 720}}, {{2560, 1440}, {1280, 720}},  // 16:9 at any size is the reference
      {{1600, 1000}, {1280, 800}},                              // taller: the canvas grows down
      {{900, 900}, {1280, 1280}},
      {{2400, 720}, {2400, 720}},                               // wider: it grows across
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
    const glm::vec2 canvas = engine::CanvasFor(c.window);
    EXPECT_NEAR(canvas.x, c.canvas.x, 0.01f);
    EXPECT_NEAR(canvas.y, c.canvas.y, 0.01f);
    e.uiCanvas = canvas;
    const engine::ScreenRect r = engine::LayoutRect(pause);
    EXPECT_NEAR(r.Size().x, reference.Size().x, 1e-3f);  // one scale both ways: not stretched
    EXPECT_NEAR(r.Size().y, reference.Size().y, 1e-3f);
    // At the same place of the screen, by its anchor.
    EXPECT_NEAR(r.Center().x / canvas.x, reference.Center().x / engine::kCanvasSize.x, 1e-4f);
    EXPECT_NEAR(r.Center().y / canvas.y, reference.Center().y / engine::kCanvasSize.y, 1e-4f);
    EXPECT_EQ(ButtonNameAt(r.Center()), "LevelPause");
  }
  EXPECT_EQ(engine::CanvasFor({0, 0}), engine::kCanvasSize);
}

// The menu's modal panels: the reward calendar that opens by itself
// shields the main panel, the packaged reward window likewise, and the
// rating prompt, built long before the menu, still lies over all of it.
class PointerOnMenu : public PointerTest {
 protected:
  PointerOnMenu() {
    e.clock.source = [this] { return now; };
    e.LoadSceneNow("Splash");
    e.LoadSceneNow("MainMenu");
    e.Frame(1.0 / 60.0);
  }
  ~PointerOnMenu() override { e.clock.source = {}; }  // `now` goes before the engine does
  void Press(const std::string& name) { runtime::ButtonAt(e, CenterOf(name))->Click(); }

  int64_t now = 1798067400;
};

TEST_F(PointerOnMenu, TheCalendarsAndThePromptEachCoverWhatLiesUnder) {
  const glm::vec2 openRewards = CenterOf("OpenRewards"), openCalendar = CenterOf("ShowDailyRewardPanel");
  EXPECT_NE(ButtonNameAt(openRewards), "OpenRewards");  // a fresh install: the calendar is open over the main panel
  Press("ClaimReward");
  Press("CloseRewardPopup");
  Press("ClosePanel");
  EXPECT_EQ(ButtonNameAt(openRewards), "OpenRewards");

  Press("OpenRewards");
  EXPECT_NE(ButtonNameAt(openCalendar), "ShowDailyRewardPanel");
  EXPECT_EQ(ButtonNameAt(CenterOf("CollectReward")), "CollectReward");
  Press("CloseRewards");

  // The next visit, a minute later: the prompt of the long-lived services draws over the new menu.
  now += 60;
  e.LoadSceneNow("MainMenu");
  e.Frame(1.0 / 60.0);
  EXPECT_NE(ButtonNameAt(openRewards), "OpenRewards");
  EXPECT_EQ(ButtonNameAt(CenterOf("NeverRate")), "NeverRate");
  Press("NeverRate");
  EXPECT_EQ(ButtonNameAt(openRewards), "OpenRewards");
}

}  // namespace

namespace {

// The cross-promotion icon sits on a canvas built before the menu and
// survives into each scene: its sort order keeps it over their UI.
TEST(UiOrder, ARootsSortOrderLiftsItOverRootsMadeLater) {
  engine::SetLogSink({});
  engine::Engine e;
  scenes::RegisterAll(e);
  e.LoadSceneNow("Splash");
  e.LoadSceneNow("MainMenu");
  e.Frame(1.0 / 60.0);
  engine::GameObject& icon = *e.Find("cpIcon");
  icon.SetActive(true);
  const glm::vec2 at = engine::LayoutRect(icon).Center();
  engine::UIButton* pressed = runtime::ButtonAt(e, at);
  ASSERT_NE(pressed, nullptr);
  EXPECT_EQ(pressed->gameObject().name, "cpIcon");  // over the menu's full-screen main panel

  // The menu's own canvas, made later, still draws under it.
  const std::vector<engine::GameObject*> roots = runtime::UIRoots(e);
  const auto at_ = [&](const char* name) { return std::find(roots.begin(), roots.end(), e.Find(name)) - roots.begin(); };
  EXPECT_LT(at_("Canvas"), at_("CrossPromo"));
  engine::SetLogSink(engine::StderrSink());
}

}  // namespace

namespace {

// The screen roots come from the canvases the engine keeps; in every scene,
// as its panels open and close and scenes follow one another, they are what
// a look at every root finds (a rect or a drawer on it), in the same order.
TEST(UiOrder, TheScreenRootsAreTheRootsWithARectOrADrawerInEveryScene) {
  engine::SetLogSink({});
  engine::Engine e;
  scenes::RegisterAll(e);
  const auto expectEveryRootLookedAt = [&e](const char* when) {
    std::vector<engine::GameObject*> roots = e.Roots();
    std::erase_if(roots, [](const engine::GameObject* o) {
      return !o->GetComponent<engine::UIRect>() && !o->GetComponent<engine::UIDrawer>();
    });
    const auto order = [](const engine::GameObject* o) {
      const auto* rect = o->GetComponent<engine::UIRect>();
      return rect ? rect->sortingOrder : 0;
    };
    std::stable_sort(roots.begin(), roots.end(), [&](auto* a, auto* b) { return order(a) < order(b); });
    EXPECT_EQ(runtime::UIRoots(e), roots) << when;
    EXPECT_FALSE(roots.empty()) << when;
  };
  e.LoadSceneNow("Splash");
  e.Frame(1.0 / 60.0);
  expectEveryRootLookedAt("splash");
  e.LoadSceneNow("MainMenu");
  for (int i = 0; i < 30; ++i) e.Frame(1.0 / 60.0);
  expectEveryRootLookedAt("menu");
  e.store().SetInt(core::keys::SelectedLevel, 3);
  e.LoadSceneNow("Gameplay");
  for (int i = 0; i < 30; ++i) e.Frame(1.0 / 60.0);
  expectEveryRootLookedAt("gameplay");
  gameplay::GameManager::instance->LevelPause();
  e.Frame(1.0 / 60.0);
  expectEveryRootLookedAt("paused");
  engine::SetLogSink(engine::StderrSink());
}

}  // namespace
