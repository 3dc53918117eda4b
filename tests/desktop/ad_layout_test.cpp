// Ads on windows of three shapes (16:9, 4:3, portrait), laid out on the
// canvas the window gives the UI: a bottom banner sits at the window's
// bottom edge and no button of the menu or of a level meets it, and a
// full-screen ad spans the window with its close button at the window's
// top right corner. The game's real scenes, built in-process.
#include <gtest/gtest.h>

#include <memory>

#include "ads/adnet/house_ads.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/ui_button.h"
#include "engine/ui_layout.h"
#include "ads/adnet/ad_layout.h"
#include "scenes/scenes.h"

namespace {

bool Meet(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

struct Shape {
  const char* name;
  glm::vec2 window;
};
const Shape kShapes[] = {{"16:9", {1280, 720}}, {"4:3", {1024, 768}}, {"portrait", {720, 1280}}};

class AdLayout : public ::testing::Test {
 protected:
  AdLayout() { engine::SetLogSink({}); }
  ~AdLayout() override { engine::SetLogSink(engine::StderrSink()); }
};

TEST_F(AdLayout, NoButtonMeetsABottomBannerOnAnyWindowShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    engine::Engine e;
    scenes::RegisterAll(e);
    const glm::vec2 canvas = engine::CanvasFor(shape.window);
    e.uiCanvas = canvas;
    e.LoadSceneNow("Splash");  // the house network and the ad manager, for the whole run
    ASSERT_NE(adnet::HouseAds::instance, nullptr);
    auto banner = std::make_shared<adnet::BannerState>();
    banner->loaded = true;  // a standard banner at the bottom, as the game asks for
    adnet::HouseAds::instance->bannerStates.push_back(banner);
    const engine::ScreenRect strip = adnet::BannerRect(*banner, canvas);
    EXPECT_EQ(strip.max.y, canvas.y);  // the window's own bottom edge
    EXPECT_FLOAT_EQ(strip.Center().x, canvas.x * 0.5f);

    for (const char* scene : {"MainMenu", "Gameplay"}) {
      SCOPED_TRACE(scene);
      e.LoadSceneNow(scene);
      e.Frame(1.0f / 60.0f);
      EXPECT_EQ(e.uiBottomFree, 50.0f);
      int buttons = 0;
      for (engine::UIButton* button : e.FindComponents<engine::UIButton>()) {
        // Every button, on panels shown or not: each is laid out the same way.
        const engine::ScreenRect r = engine::LayoutRect(button->gameObject());
        ++buttons;
        EXPECT_FALSE(Meet(r, strip)) << button->gameObject().name << " at " << r.min.x << "," << r.min.y << " to "
                                     << r.max.x << "," << r.max.y;
      }
      EXPECT_GT(buttons, 3);
    }
    adnet::HouseAds::instance->bannerStates.clear();
    e.Frame(1.0f / 60.0f);
    EXPECT_EQ(e.uiBottomFree, 0.0f);  // hidden or gone: the strip is the UI's again
  }
}

TEST_F(AdLayout, AFullScreenAdSpansTheWindowWithItsCloseButtonInTheCorner) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const glm::vec2 canvas = engine::CanvasFor(shape.window);
    adnet::Fill fill;
    auto picture = std::make_shared<engine::Picture>();
    picture->width = 1280;
    picture->height = 720;
    fill.picture = picture;
    const adnet::FullScreenAd ad(adnet::AdKind::Interstitial, 'A', nullptr, "ad", fill);
    const engine::ScreenRect creative = adnet::AdCreativeRect(ad, canvas);
    // Fitted whole, centred, touching the window's edges one way or both.
    EXPECT_GE(creative.min.x, 0.0f);
    EXPECT_GE(creative.min.y, 0.0f);
    EXPECT_LE(creative.max.x, canvas.x + 0.01f);
    EXPECT_LE(creative.max.y, canvas.y + 0.01f);
    EXPECT_TRUE(std::abs(creative.Size().x - canvas.x) < 0.01f || std::abs(creative.Size().y - canvas.y) < 0.01f);
    EXPECT_NEAR(creative.Center().x, canvas.x * 0.5f, 0.01f);
    EXPECT_NEAR(creative.Center().y, canvas.y * 0.5f, 0.01f);
    const engine::ScreenRect close = adnet::AdCloseButtonRect(canvas);
    EXPECT_FLOAT_EQ(close.max.x, canvas.x - 24.0f);
    EXPECT_FLOAT_EQ(close.min.y, 24.0f);
    // A picture-less fill takes the whole window.
    const adnet::FullScreenAd bare(adnet::AdKind::Interstitial, 'A', nullptr, "ad", adnet::Fill{});
    EXPECT_EQ(adnet::AdCreativeRect(bare, canvas).Size(), canvas);
  }
}

}  // namespace
