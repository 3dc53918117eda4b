// The rotation pass: which games rotate and in what order, the cycle of
// marks, the walk over games already shown (as long as the catalogue),
// and catalogue lines that cannot be read.
#include <filesystem>

#include "promo/catalogue_text.h"
#include "promo_fixture.h"

namespace promo_test {
namespace {

using Category = CrossPromo::Category;
using Lines = std::vector<std::string>;

class Rotation : public PromoFixture {};

struct OrderCase {
  const char* name;
  const char* catalogue;
  Category sceneCategory;
  Lines shown;  // the game on the icon after each pass
};

TEST_F(Rotation, PromotesTheGamesOfTheAppsCategoryInCatalogueOrder) {
  const OrderCase cases[] = {
      // This app's own line says 4: only the other 4s rotate, never the app itself.
      {"own category 4", "A_4\nme_4\nB_7\nC_4\nD_7", Category::Action, {"A", "C", "A", "C", "A"}},
      // No own line and no category: every line, in catalogue order.
      {"no own line, category 0", "A_4\nB_7\nC_1", Category::Uncategorized, {"A", "B", "C", "A", "B"}},
      // No own line: the scene's category filters.
      {"scene category only", "A_4\nB_7\nC_7", Category::Sports, {"B", "C", "B"}},
      // The last own line wins.
      {"two own lines", "me_7\nA_4\nB_7\nme_4\nC_4", Category::Uncategorized, {"A", "C", "A"}},
      // One game: shown every pass.
      {"one game", "me_4\nA_4", Category::Uncategorized, {"A", "A", "A"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithCatalogue(c.catalogue, c.sceneCategory);
    Lines shown;
    for (size_t n = 0; n < c.shown.size(); ++n) shown.push_back(Pass());
    EXPECT_EQ(shown, c.shown);
    e.DestroyImmediate(CrossPromo::i->gameObject());
    e.store().DeleteAll();
  }
}

TEST_F(Rotation, ACycleShowsEachGameOnceThenWalksOverThemAndStartsAgain) {
  WithCatalogue("A_4\nB_4\nC_4");
  EXPECT_EQ(Pass(), "A");
  EXPECT_EQ(Pass(), "B");
  EXPECT_EQ(Pass(), "C");
  EXPECT_EQ(GameToShow(), 0);  // wrapped, the marks still set
  EXPECT_EQ((std::vector<int>{Mark("A"), Mark("B"), Mark("C")}), (std::vector<int>{1, 1, 1}));
  log.Clear();

  EXPECT_EQ(Pass(), "A");
  EXPECT_EQ(LinesStarting("Stopped Showing Game: "),
            (Lines{"Stopped Showing Game: A", "Stopped Showing Game: B", "Stopped Showing Game: C"}));
  EXPECT_EQ((std::vector<int>{Mark("A"), Mark("B"), Mark("C")}), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(GameToShow(), 1);
  // The walk logs as the pass always does, each step in turn.
  EXPECT_EQ(LinesStarting("Random App: "),
            (Lines{"Random App: A", "Random App: B", "Random App: C", "Random App: A"}));
  EXPECT_EQ(LinesStarting("App Category: "), Lines(4, "App Category: 4"));
  EXPECT_EQ(LinesStarting("Image Link: "), (Lines{"Image Link: A"}));
}

TEST_F(Rotation, EachStepOfTheWalkRepeatsTheOwnLinesReading) {
  WithCatalogue("me_4\nA_4\nB_4");
  Pass();
  Pass();
  log.Clear();
  Pass();  // walks over A and B, then A again: three steps
  EXPECT_EQ(LinesStarting("games to show: "), (Lines(3, "games to show: 4")));
}

TEST_F(Rotation, AnEmptyWorkingListLeavesTheIconAlone) {
  CrossPromo& cp = WithCatalogue("me_4\nA_7\nB_1");
  cp.cpIcon->picture = engine::Sprite::Whole(Solid(2, 2));
  const auto before = cp.cpIcon->picture;
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Pass(), "");
  EXPECT_EQ(cp.cpIcon->picture, before);
  EXPECT_TRUE(cp.allAppPackages.empty());
  EXPECT_TRUE(LinesStarting("Random App: ").empty());
  EXPECT_EQ(GameToShow(), 0);
}

TEST_F(Rotation, TheMarksGoOnAcrossARestartAndTheIndexStartsAgain) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("haulway-promo-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const std::string catalogue = "A_4\nB_4\nC_4";
  {
    engine::Engine first(engine::EngineConfig{dir});
    first.platform.packageId = "me";
    first.BuildNow(scenes::BuildCrossPromo);
    CrossPromo::i->downloadedString = catalogue;
    CrossPromo::i->ProcessTextData();
    CrossPromo::i->ProcessTextData();
    EXPECT_EQ(CrossPromo::i->imageLink, "B");
    EXPECT_EQ(first.store().GetInt(core::keys::GameToShow), 2);
  }
  engine::Engine second(engine::EngineConfig{dir});
  second.platform.packageId = "me";
  second.BuildNow(scenes::BuildCrossPromo);
  EXPECT_EQ(second.store().GetInt(core::keys::GameToShow), 0);
  log.Clear();
  CrossPromo::i->downloadedString = catalogue;
  CrossPromo::i->ProcessTextData();
  EXPECT_EQ(CrossPromo::i->imageLink, "C");
  EXPECT_EQ(LinesStarting("Stopped Showing Game: "), (Lines{"Stopped Showing Game: A", "Stopped Showing Game: B"}));
  std::filesystem::remove_all(dir);
}

TEST_F(Rotation, ALongCatalogueOfShownGamesIsWalkedInOnePassWithoutGrowingTheStack) {
  // 10,000 games, all but the last shown already: one pass walks the lot.
  std::string catalogue;
  for (int n = 0; n < 10000; ++n) catalogue += (n ? "\ncom.example.game" : "com.example.game") + std::to_string(n) + "_4";
  WithCatalogue(catalogue);
  for (int n = 0; n < 9999; ++n) e.store().SetInt(core::keys::CrossPromoMark("com.example.game" + std::to_string(n)), 1);
  EXPECT_EQ(Pass(), "com.example.game9999");
  EXPECT_EQ(LinesStarting("Stopped Showing Game: ").size(), 9999u);
  EXPECT_EQ(GameToShow(), 0);
  // The next pass walks them all once more, clears the cycle and starts at the first.
  EXPECT_EQ(Pass(), "com.example.game0");
  EXPECT_EQ(Mark("com.example.game5000"), 0);
  EXPECT_EQ(CrossPromo::i->downloadedSprites.size(), 10000u);
}

TEST_F(Rotation, CatalogueIdsNeverReachTheGamesOwnKeys) {
  e.store().SetInt(core::keys::TotalCash, 5000);
  e.store().SetInt(core::keys::UnlockedLevels, 7);
  e.store().SetString(core::keys::LastClaim, "1700000000");
  WithCatalogue("TotalCash_4\nUnlockedLevels_4\nLastClaim_4\nGameToShow_4");
  for (int n = 0; n < 9; ++n) Pass();  // two whole cycles and more
  EXPECT_EQ(e.store().GetInt(core::keys::TotalCash), 5000);
  EXPECT_EQ(e.store().GetInt(core::keys::UnlockedLevels), 7);
  EXPECT_EQ(e.store().GetString(core::keys::LastClaim), "1700000000");
  EXPECT_EQ(Mark("TotalCash"), 1);
  // Clicking marks the game under its own key too.
  CrossPromo::i->OnClickListener();
  EXPECT_EQ(e.store().GetInt(core::keys::TotalCash), 5000);
}

struct BadCase {
  const char* name;
  const char* catalogue;
  Category sceneCategory;
  const char* logged;  // the clear line, naming the line
};

TEST_F(Rotation, ALineThatCannotBeReadEndsThePassWithALogLineNamingIt) {
  const BadCase cases[] = {
      {"no second field, filtering", "A_4\nB\nC_4", Category::Simulation, "[promo] catalogue line 2: no category field"},
      {"not an integer, filtering", "A_4\nB_x\nC_4", Category::Simulation,
       "[promo] catalogue line 2: the category field is not a whole number"},
      {"own line with a letter", "A_4\nme_x", Category::Uncategorized,
       "[promo] catalogue line 2: this app's own line has no category digit"},
      {"own line ending in an underscore", "A_4\nme_", Category::Uncategorized,
       "[promo] catalogue line 2: this app's own line has nothing after its last underscore"},
      {"trailing line feed, filtering", "A_4\nC_4\n", Category::Simulation, "[promo] catalogue line 3: no category field"},
      // No filter: the pass fails when the line becomes the current one.
      {"no second field, current", "B\nA_4", Category::Uncategorized, "[promo] catalogue line 1: no category field"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    CrossPromo& cp = WithCatalogue(c.catalogue, c.sceneCategory);
    EXPECT_EQ(Pass(), "");
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    EXPECT_TRUE(LinesStarting("Image Link: ").empty());
    EXPECT_EQ(cp.cpIcon->picture, nullptr);
    EXPECT_EQ(GameToShow(), 0);
    EXPECT_EQ(Pass(), "");  // every pass the same
    e.DestroyImmediate(cp.gameObject());
    e.store().DeleteAll();
  }
}

TEST_F(Rotation, ALineThatCannotBeReadStopsTheWalkAfterTheGamesBeforeIt) {
  WithCatalogue("A_4\nB_4\nC");  // no filter: C fails only as the current game
  EXPECT_EQ(Pass(), "A");
  EXPECT_EQ(Pass(), "B");
  log.Clear();
  Pass();
  EXPECT_TRUE(log.Contains("[promo] catalogue line 3: no category field"));
  EXPECT_EQ(CrossPromo::i->imageLink, "B");
  EXPECT_EQ(GameToShow(), 2);  // it stays at the line, every later pass stops there
}

TEST_F(Rotation, ARepeatedIdGivesNoLaterGameAPictureAndTheRotationGoesOn) {
  CrossPromo& cp = WithCatalogue("A_4\nB_4\nA_4\nC_4");
  EXPECT_EQ(Pass(), "");  // the first pass ends at the repeated id
  EXPECT_TRUE(log.Contains("[promo] game 3: the id \"A\" is repeated; this and later games get no picture"));
  EXPECT_EQ(Pass(), "A");
  EXPECT_EQ(cp.imagesDictionary.size(), 2u);
  // The holder made for the repeated line stays hidden with the rest.
  for (engine::GameObject* holder : cp.downloadedImagesParent->Children()) EXPECT_FALSE(holder->ActiveSelf());
  EXPECT_EQ(Pass(), "B");
  log.Clear();
  Pass();  // the second A is marked already; C has no holder: marked, index stays
  EXPECT_TRUE(log.Contains("[promo] C: no picture holder for this game; rotation pass ends"));
  EXPECT_EQ(Mark("C"), 1);
  EXPECT_EQ(GameToShow(), 3);
  EXPECT_EQ(Pass(), "A");  // C skipped, the cycle complete, A again
}

// Past the first kHeldAtOnce games a holder exists only while its game is
// on the icon or next; a repeated id far down still stops every game from
// it on getting one.
TEST_F(Rotation, GamesFarDownGetHoldersNearTheIconAndNoneFromARepeatedIdOn) {
  std::string catalogue;
  for (int n = 0; n < 100; ++n) catalogue += (n ? "\ng" : "g") + std::to_string(n == 80 ? 10 : n) + "_4";
  CrossPromo& cp = WithCatalogue(catalogue);
  EXPECT_EQ(Pass(), "");
  EXPECT_TRUE(log.Contains("[promo] game 81: the id \"g10\" is repeated; this and later games get no picture"));
  EXPECT_EQ(cp.downloadedImagesParent->Children().size(), CrossPromo::kHeldAtOnce);
  EXPECT_NE(e.Find("Sprite 63"), nullptr);
  EXPECT_EQ(e.Find("Sprite 64"), nullptr);
  for (int n = 0; n < 78; ++n) e.store().SetInt(core::keys::CrossPromoMark("g" + std::to_string(n)), 1);
  EXPECT_EQ(Pass(), "g78");  // with g79 and g80 next: g80 is the repeat, so no holder
  e.Frame(kFrame);
  EXPECT_NE(e.Find("Sprite 78"), nullptr);
  EXPECT_NE(e.Find("Sprite 79"), nullptr);
  EXPECT_EQ(e.Find("Sprite 80"), nullptr);
  EXPECT_EQ(cp.downloadedSprites[80], nullptr);
  EXPECT_EQ(Pass(), "g79");
  e.Frame(kFrame);  // g78's holder goes at the frame's end
  EXPECT_EQ(e.Find("Sprite 78"), nullptr);
  EXPECT_EQ(cp.imagesDictionary.count("g78"), 0u);
  EXPECT_NE(e.Find("Sprite 79"), nullptr);
  log.Clear();
  Pass();  // g80's id is marked already (g10): walked over; g81 has no holder
  EXPECT_TRUE(log.Contains("[promo] g81: no picture holder for this game; rotation pass ends"));
  EXPECT_EQ(LinesStarting("Stopped Showing Game: "), (Lines{"Stopped Showing Game: g10"}));
}

// Over-long lines and lines past the cap are taken out of the body in place.
TEST(CatalogueText, LongLinesAndLinesPastTheCapAreLeftOut) {
  struct Case {
    const char* name;
    std::string body;
    size_t maxLines;
    std::string kept;
    std::vector<size_t> leftOut;
    bool cut;
  } cases[] = {
      {"nothing to leave out", "A_4\nB_4\r\n\nC_4\n", 10, "A_4\nB_4\r\n\nC_4\n", {}, false},
      {"long first", std::string(9, 'x') + "\nA_4\nB_4", 10, "A_4\nB_4", {1}, false},
      {"long in the middle and last", "A_4\n" + std::string(9, 'x') + "\nB_4\n" + std::string(12, 'y'), 10, "A_4\nB_4",
       {2, 4}, false},
      {"all long", std::string(9, 'x') + "\n" + std::string(9, 'y'), 10, "", {1, 2}, false},
      {"eight bytes stay", "12345678\nA_4", 10, "12345678\nA_4", {}, false},
      {"past the line cap", "A_4\nB_4\n" + std::string(9, 'x') + "\nC_4\nD_4", 2, "A_4\nB_4", {3}, true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<size_t> leftOut;
    bool cut = false;
    promo::text::DropLongLines(c.body, 8, leftOut, c.maxLines, &cut);
    EXPECT_EQ(c.body, c.kept);
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(cut, c.cut);
  }
}

// The catalogue is split a slice at a time into the same lines as at once.
TEST(CatalogueText, SplittingInSlicesGivesTheSameLines) {
  for (const std::string text : {"", "\n", "A_4", "A_4\n", "A_4\nB_4\r\n\nC_4", "\n\nA"}) {
    SCOPED_TRACE(text);
    promo::text::Catalogue whole, sliced;
    whole.text = sliced.text = text;
    EXPECT_EQ(promo::text::SplitSome(whole, 0, SIZE_MAX), std::string::npos);
    for (size_t from = 0; from != std::string::npos;) from = promo::text::SplitSome(sliced, from, 1);
    std::vector<std::string_view> a, b;
    for (size_t n = 0; n < whole.lines.size(); ++n) a.push_back(whole[n]);
    for (size_t n = 0; n < sliced.lines.size(); ++n) b.push_back(sliced[n]);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  }
}

TEST_F(Rotation, AStoredIndexOutsideTheListStartsAtTheFirstGame) {
  WithCatalogue("A_4\nB_4");
  e.store().SetInt(core::keys::GameToShow, 99);
  EXPECT_EQ(Pass(), "A");
  EXPECT_TRUE(log.Contains("[promo] GameToShow: 99 is outside the 2 games"));
}

}  // namespace
}  // namespace promo_test
