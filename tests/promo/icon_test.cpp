// The promotion icon: the hidden picture holders, show and hide, the
// click-through, and the panels that carry it (InterstitialOnEnable).
#include "promo/interstitial_on_enable.h"
#include "promo_fixture.h"

namespace promo_test {
namespace {

using Lines = std::vector<std::string>;

class PromoIcon : public PromoFixture {};

TEST_F(PromoIcon, TheFirstPassMakesOneHiddenHolderPerGameAndStartsTheirDownloads) {
  CrossPromo& cp = WithCatalogue("A_4\nB_4_x\nC_4");
  cp.storeImagesFolderLink = "http://127.0.0.1:9/promo/games/";
  Pass();
  std::vector<std::string> names;
  for (engine::GameObject* holder : cp.downloadedImagesParent->Children()) {
    names.push_back(holder->name);
    EXPECT_FALSE(holder->ActiveInHierarchy());
    EXPECT_NE(holder->GetComponent<engine::UIImage>(), nullptr);
  }
  EXPECT_EQ(names, (Lines{"Sprite 0", "Sprite 1", "Sprite 2"}));
  // Each download is the folder followed by the whole line.
  EXPECT_EQ(LinesStarting("http://"), (Lines{"http://127.0.0.1:9/promo/games/A_4", "http://127.0.0.1:9/promo/games/B_4_x",
                                              "http://127.0.0.1:9/promo/games/C_4"}));
  EXPECT_EQ(cp.imagesDictionary.at("B"), cp.downloadedSprites[1]);
  Pass();
  EXPECT_EQ(cp.downloadedImagesParent->Children().size(), 3u);  // once per run
}

TEST_F(PromoIcon, CatalogueTextCannotChangeWhereAPictureOrAStorePageIs) {
  CrossPromo& cp = WithCatalogue("../../x?y=1&z#w_4\na/b c_4");
  cp.storeImagesFolderLink = "http://127.0.0.1:9/promo/games/";
  Pass();
  EXPECT_EQ(LinesStarting("http://"), (Lines{"http://127.0.0.1:9/promo/games/..%2F..%2Fx%3Fy%3D1%26z%23w_4",
                                              "http://127.0.0.1:9/promo/games/a%2Fb%20c_4"}));
  EXPECT_EQ(cp.appPlayStoreLink, "https://play.google.com/store/apps/details?id=..%2F..%2Fx%3Fy%3D1%26z%23w");
  Pass();
  EXPECT_EQ(cp.appPlayStoreLink, "https://play.google.com/store/apps/details?id=a%2Fb%20c");
}

TEST_F(PromoIcon, TheStoreLinkFollowsThePlatform) {
  struct Case {
    engine::PlatformKind kind;
    const char* link;
  } cases[] = {
      {engine::PlatformKind::Android, "https://play.google.com/store/apps/details?id=com.example.a"},
      {engine::PlatformKind::Desktop, "https://play.google.com/store/apps/details?id=com.example.a"},
      {engine::PlatformKind::IPhone, "itms-apps://itunes.apple.com/app/idcom.example.a"},
  };
  CrossPromo& cp = Build();
  for (const Case& c : cases) {
    e.platform.kind = c.kind;
    EXPECT_EQ(cp.StoreLink("com.example.a"), c.link);
    EXPECT_TRUE(engine::Platform::IsOpenableUrl(c.link));
  }
}

TEST_F(PromoIcon, ShowWaitsForTheFirstPassAndShowingOrHidingTwiceIsHarmless) {
  CrossPromo::ShowCrossPromotionIcon();  // no catalogue object yet
  CrossPromo::HideCrossPromotionIcon();
  WithCatalogue("A_4\nB_4");
  CrossPromo::ShowCrossPromotionIcon();
  EXPECT_FALSE(IconShown());  // no pass yet
  Pass();
  CrossPromo::ShowCrossPromotionIcon();
  CrossPromo::ShowCrossPromotionIcon();
  EXPECT_TRUE(IconShown());
  EXPECT_TRUE(Animating());
  CrossPromo::HideCrossPromotionIcon();
  CrossPromo::HideCrossPromotionIcon();
  EXPECT_FALSE(IconShown());
  EXPECT_EQ(CrossPromo::i->imageLink, "A");  // picture, link and click handler stay
}

TEST_F(PromoIcon, PicturesArriveInAnyOrderAndShowPutsTheCurrentGamesOnTheIcon) {
  CrossPromo& cp = WithCatalogue("A_4\nB_4\nC_4");
  Pass();  // A: its download has not finished, so the icon has no picture yet
  EXPECT_EQ(cp.cpIcon->picture, nullptr);
  cp.downloadedSprites[2]->picture = engine::Sprite::Whole(Solid(3, 3));  // C's first
  cp.downloadedSprites[0]->picture = engine::Sprite::Whole(Solid(5, 5));
  CrossPromo::ShowCrossPromotionIcon();
  EXPECT_EQ(cp.cpIcon->picture, cp.downloadedSprites[0]->picture);
  Pass();  // B: still downloading
  EXPECT_EQ(cp.cpIcon->picture, nullptr);
  Pass();
  EXPECT_EQ(cp.cpIcon->picture, cp.downloadedSprites[2]->picture);
}

TEST_F(PromoIcon, TheClickOpensTheCurrentGameAndMovesOnAtOnce) {
  WithCatalogue("A_4\nB_4\nC_4");
  Pass();
  Pass();  // B is on the icon
  CrossPromo::ShowCrossPromotionIcon();
  log.Clear();
  ASSERT_TRUE(Icon().GetComponent<engine::UIButton>()->Click());
  EXPECT_EQ(e.platform.openedUrls, (Lines{"https://play.google.com/store/apps/details?id=B"}));
  EXPECT_TRUE(log.Contains("Opening: https://play.google.com/store/apps/details?id=B"));
  EXPECT_EQ(Mark("B"), 1);
  EXPECT_EQ(CrossPromo::i->imageLink, "C");
  EXPECT_EQ(CrossPromo::i->appPlayStoreLink, "https://play.google.com/store/apps/details?id=C");
  // The button holds the one handler, so one click opens one page.
  EXPECT_EQ(Icon().GetComponent<engine::UIButton>()->onClick.size(), 1u);
  Icon().GetComponent<engine::UIButton>()->Click();
  EXPECT_EQ(e.platform.openedUrls.size(), 2u);
  EXPECT_EQ(CrossPromo::i->imageLink, "A");  // past the end of the cycle: the walk, then A
}

// The icon's link is made again when it is shown, for the game on it, so
// the page a click opens is that game's as the platform has it now.
TEST_F(PromoIcon, ShowingTheIconMakesItsStoreLinkAgain) {
  CrossPromo& cp = WithCatalogue("A_4\nB_4");
  Pass();
  EXPECT_EQ(cp.appPlayStoreLink, "https://play.google.com/store/apps/details?id=A");
  e.platform.kind = engine::PlatformKind::IPhone;
  CrossPromo::ShowCrossPromotionIcon();
  EXPECT_EQ(cp.appPlayStoreLink, "itms-apps://itunes.apple.com/app/idA");
  ASSERT_TRUE(Icon().GetComponent<engine::UIButton>()->Click());
  EXPECT_EQ(e.platform.openedUrls, (Lines{"itms-apps://itunes.apple.com/app/idA"}));
}

// Panels that carry the icon.
class Panels : public PromoFixture {
 protected:
  engine::GameObject& MakePanel(const char* name) {
    engine::GameObject* made = nullptr;
    e.BuildNow([&](engine::Engine& en) {
      made = &en.CreateObject(name);
      made->AddComponent<promo::InterstitialOnEnable>();
      made->SetActive(false);
    });
    return *made;
  }
  void SetUp() override {
    WithCatalogue("A_4\nB_4");
    Pass();
  }
};

TEST_F(Panels, ThePanelShowsTheIconASecondAfterItOpensAndHidesItWhenItCloses) {
  engine::GameObject& panel = MakePanel("complete");
  panel.SetActive(true);
  Run(0.95);
  EXPECT_FALSE(IconShown());
  Run(0.1);
  EXPECT_TRUE(IconShown());
  panel.SetActive(false);
  EXPECT_FALSE(IconShown());
}

TEST_F(Panels, APanelClosedWithinHalfASecondNeverShowsIt) {
  engine::GameObject& panel = MakePanel("complete");
  panel.SetActive(true);
  Run(0.5);
  panel.SetActive(false);
  Run(2.0);
  EXPECT_FALSE(IconShown());
}

TEST_F(Panels, TwoPanelsShareOneIconAndTheLastShowOrHideWins) {
  engine::GameObject& first = MakePanel("main");
  engine::GameObject& second = MakePanel("settings");
  first.SetActive(true);
  Run(1.1);
  second.SetActive(true);
  Run(1.1);
  EXPECT_TRUE(IconShown());
  second.SetActive(false);
  EXPECT_FALSE(IconShown());  // though the first panel is still open
  first.SetActive(false);
  first.SetActive(true);
  Run(1.1);
  EXPECT_TRUE(IconShown());
}

TEST_F(Panels, APanelOpenedWhilePausedWaitsForGameTime) {
  engine::GameObject& panel = MakePanel("pause");
  e.time.timeScale = 0.0f;
  panel.SetActive(true);
  Run(3.0);
  EXPECT_FALSE(IconShown());
  e.time.timeScale = 1.0f;
  Run(0.9);
  EXPECT_FALSE(IconShown());
  Run(0.2);
  EXPECT_TRUE(IconShown());
}

}  // namespace
}  // namespace promo_test

#include "scenes/scenes.h"

namespace promo_test {
namespace {

class PromoScenes : public PromoFixture {};

TEST_F(PromoScenes, TheMenusCopyRestartsTheRotationAndLeavesTheSplashOneInCharge) {
  scenes::RegisterAll(e);
  e.LoadSceneNow("Splash");
  CrossPromo* first = CrossPromo::i;
  ASSERT_NE(first, nullptr);
  e.store().SetInt(core::keys::GameToShow, 2);
  e.LoadSceneNow("MainMenu");
  e.Frame(kFrame);
  EXPECT_EQ(CrossPromo::i, first);
  EXPECT_EQ(GameToShow(), 0);
  EXPECT_EQ(e.FindAll("CrossPromo").size(), 1u);
  EXPECT_EQ(e.FindAll("cpIcon").size(), 1u);
  e.LoadSceneNow("Gameplay");
  EXPECT_EQ(CrossPromo::i, first);  // it serves the whole run
}

}  // namespace
}  // namespace promo_test
