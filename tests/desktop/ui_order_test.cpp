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
#include "engine/ui_layout.h"
#include "gameplay/game_manager.h"
#include "runtime/render/ui_order.h"
#include "scenes/scenes.h"

namespace {

class PointerOnGameplay : public ::testing::Test {
 protected:
  PointerOnGameplay() {
    engine::SetLogSink({});
    scenes::RegisterAll(e);
    e.store().SetInt(core::keys::SelectedLevel, 0);
    e.LoadSceneNow("Gameplay");
    e.Frame(1.0 / 60.0);
  }
  ~PointerOnGameplay() override { engine::SetLogSink(engine::StderrSink()); }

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

  const std::vector<engine::GameObject*> roots = runtime::UiRoots(e);
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.back()->name, "CrossPromo");
  EXPECT_LT(std::find(roots.begin(), roots.end(), e.Find("Canvas")) - roots.begin(),
            static_cast<long>(roots.size()) - 1);  // the menu's own canvas, made later, still under it
  engine::SetLogSink(engine::StderrSink());
}

}  // namespace
