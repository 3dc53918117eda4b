// What the house network shows on screen, as it describes itself to the
// UI renderer, and the presses on a full-screen ad: the creative over a
// black window, the "Ad" mark, the countdown until the close button, which
// closes the ad only once it shows; a press elsewhere on the creative
// opens the ad's page.
#include <gtest/gtest.h>

#include <variant>

#include "ads/adnet/ad_layout.h"
#include "ads/adnet/house_ads.h"
#include "ads/adnet/house_ads_overlay.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

using engine::UIDrawList;

// Builds an engine with a house network and its overlay, then checks the overlay from both sides.
// For output, Show() presents an ad on the network and Describe() turns the network's state into a
// draw list, which the tests read item by item. For input, Press() is given the network and a
// point taken from the same layout functions. Ad time moves through Advance() on the network, so
// no test waits for a real countdown.
class Overlay : public ::testing::Test {
 protected:
  engine::Engine e;
  adnet::HouseAds* house = nullptr;
  adnet::HouseAdsOverlay* overlay = nullptr;
  Overlay() {
    engine::SetLogSink({});
    e.BuildNow([this](engine::Engine& en) {
      house = &en.CreateObject("HouseAds").AddComponent<adnet::HouseAds>();
      overlay = &en.CreateObject("HouseAdsOverlay").AddComponent<adnet::HouseAdsOverlay>();
    });
    e.Frame(1.0 / 60.0);
  }
  ~Overlay() override { engine::SetLogSink(engine::StderrSink()); }
  void Show(adnet::AdKind kind, double closeSeconds) {
    adnet::Fill fill;
    fill.closeSeconds = closeSeconds;
    fill.click = "https://haulway.example/ad";
    house->Present(adnet::FullScreenAd(kind, 'A', nullptr, "ad", fill));
  }
  std::vector<std::string> Texts() {
    UIDrawList list;
    overlay->Describe({}, list);
    // Keeps the text items in draw order and skips the other kinds, so the tests can compare whole
    // lists.
    std::vector<std::string> texts;
    for (const auto& item : list.items)
      if (const auto* t = std::get_if<UIDrawList::Text>(&item)) texts.push_back(t->text);
    return texts;
  }
};

TEST_F(Overlay, NothingUpDrawsNothingAndAFullScreenAdCoversTheCanvas) {
  UIDrawList list;
  overlay->Describe({}, list);
  EXPECT_TRUE(list.items.empty());
  Show(adnet::AdKind::Interstitial, 3);
  // The same list is used again; it was just shown to be empty, so its first item comes from this
  // call.
  overlay->Describe({nullptr, 1.0f, {1280.0f, 720.0f}}, list);
  ASSERT_FALSE(list.items.empty());
  const auto* cover = std::get_if<UIDrawList::Rect>(&list.items.front());
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->min, glm::vec2(0.0f));
  EXPECT_EQ(cover->max, glm::vec2(1280.0f, 720.0f));
  EXPECT_EQ(cover->top.a, 1.0f);
  // Items are drawn in list order, so the cover must come first or it would hide the creative.
  const auto* creative = std::get_if<UIDrawList::Image>(&list.items[1]);
  ASSERT_NE(creative, nullptr);
  EXPECT_EQ(creative->min, adnet::AdCreativeRect(house->fullScreen.back()).min);
}

TEST_F(Overlay, TheCountdownGivesWayToTheCloseButtonWhichAloneClosesTheAd) {
  struct Case {
    adnet::AdKind kind;
    const char* label;
  } cases[] = {{adnet::AdKind::Interstitial, "Close in 3"}, {adnet::AdKind::Rewarded, "Reward in 3"}};
  for (const Case& c : cases) {
    Show(c.kind, 3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Ad", c.label})) << c.label;
    // No time has passed, so the label still reads 3 and the press must do nothing. After
    // Advance(3.0) the label is "X" and the same point closes the ad.
    adnet::HouseAdsOverlay::Press(*house, adnet::AdCloseButtonRect().Center());  // not yet
    EXPECT_TRUE(house->FullScreenUp());
    house->Advance(3.0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Ad", "X"}));
    adnet::HouseAdsOverlay::Press(*house, adnet::AdCloseButtonRect().Center());
    // Both cases share one network, so this ad must be gone before the next is presented.
    EXPECT_FALSE(house->FullScreenUp()) << c.label;
  }
}

TEST_F(Overlay, APressOnTheCreativeOpensTheAdsPage) {
  Show(adnet::AdKind::Interstitial, 3);
  // Pressed with the countdown still at 3: opening the page neither waits for the close button nor
  // closes the ad.
  adnet::HouseAdsOverlay::Press(*house, adnet::AdCreativeRect(house->fullScreen.back()).Center());
  EXPECT_EQ(e.platform.openedUrls, std::vector<std::string>{"https://haulway.example/ad"});
  EXPECT_TRUE(house->FullScreenUp());
}

}  // namespace
