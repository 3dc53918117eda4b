// The rating prompt on the real menu scene (the long-lived prompt built by
// the splash, the menu's own copy checking at every visit): a fresh
// install only records the time, each visit in a later second prompts
// until rate now or never, two checks in one second prompt once, a clock
// set back waits, a damaged stored time starts the count again; and a
// later copy removes itself yet shows its own panel first.
#include <climits>

#include "menus/rate_us.h"
#include "tests/menus/menu_fixture.h"

namespace menus_test {
namespace {

using menus::RateUs;

constexpr int64_t kStart = 1798067400;  // 2026-12-23 23:10:00 UTC

class RatingPrompt : public MenuFixture {
 protected:
  RatingPrompt() { e.clock.source = [this] { return now; }; }
  bool Prompted() { return Shown(&Object("ratePanel")); }
  // A menu visit `seconds` after the last one: is the prompt up?
  bool VisitAfter(int64_t seconds) {
    now += seconds;
    StartMenu();
    return Prompted();
  }
  engine::UIButton& Button(const char* name) { return *Object(name).GetComponent<engine::UIButton>(); }
  int64_t now = kStart;
};

TEST_F(RatingPrompt, AFreshInstallRecordsTheTimeAndTheNextVisitPrompts) {
  EXPECT_FALSE(VisitAfter(0));
  EXPECT_EQ(store().GetString(keys::OldDateTime), std::to_string(kStart));
  engine::LogCapture log;
  EXPECT_TRUE(VisitAfter(60));
  EXPECT_EQ(store().GetString(keys::OldDateTime), std::to_string(kStart + 60));
  EXPECT_TRUE(log.Contains("worked"));
}

TEST_F(RatingPrompt, LaterPromptsAgainNeverAndRateNowEndIt) {
  struct Case {
    const char* button;
    bool shownAfterPress;  // rate now leaves the panel up until later or never
    int32_t neverRate;
    bool promptsAgain;
  } cases[] = {
      {"LaterRate", false, 0, true},
      {"NeverRate", false, 1, false},
      {"Rate", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    store().DeleteAll();
    e.platform.openedUrls.clear();
    VisitAfter(0);
    ASSERT_TRUE(VisitAfter(60));
    Button(c.button).Click();
    EXPECT_EQ(Prompted(), c.shownAfterPress);
    EXPECT_EQ(store().GetInt(keys::NeverRate), c.neverRate);
    EXPECT_EQ(e.platform.openedUrls.size(), c.button == std::string("Rate") ? 1u : 0u);
    if (Prompted()) Button("LaterRate").Click();
    EXPECT_EQ(VisitAfter(60), c.promptsAgain);
    EXPECT_EQ(VisitAfter(86400), c.promptsAgain);
  }
}

TEST_F(RatingPrompt, RateNowOpensTheGamesStorePage) {
  VisitAfter(0);
  VisitAfter(1);
  Button("Rate").Click();
  ASSERT_EQ(e.platform.openedUrls.size(), 1u);
  EXPECT_EQ(e.platform.openedUrls[0], "https://play.google.com/store/apps/details?id=" + e.platform.packageId);
}

TEST_F(RatingPrompt, TwoChecksInOneSecondPromptOnce) {
  VisitAfter(0);
  EXPECT_TRUE(VisitAfter(1));
  Button("LaterRate").Click();
  EXPECT_FALSE(VisitAfter(0));
  RateUs::CheckRating();
  EXPECT_FALSE(Prompted());
}

TEST_F(RatingPrompt, AClockSetBackWaitsUntilItPassesTheRecordedTime) {
  VisitAfter(0);
  EXPECT_FALSE(VisitAfter(-3600));
  EXPECT_EQ(store().GetString(keys::OldDateTime), std::to_string(kStart));  // nothing reset
  EXPECT_FALSE(VisitAfter(3600));  // back at the recorded second
  EXPECT_TRUE(VisitAfter(1));
}

TEST_F(RatingPrompt, ADamagedRecordedTimeStartsTheCountAgain) {
  for (const char* text : {"", "soon", "17980674OO", "-", "123456789012345678901234"}) {
    SCOPED_TRACE(text);
    store().SetString(keys::OldDateTime, text);
    engine::LogCapture log;
    EXPECT_FALSE(VisitAfter(10));
    EXPECT_EQ(store().GetString(keys::OldDateTime), std::to_string(now));
    EXPECT_TRUE(log.Contains("oldDateTime"));
  }
}

TEST_F(RatingPrompt, OnlyTheFirstPromptStaysAndItsPanelShowsOverEveryScene) {
  StartMenu();
  Run(0.1);  // the menu's copy goes at the end of its first frame
  ASSERT_EQ(e.FindComponents<RateUs>().size(), 1u);
  RateUs* first = e.FindComponents<RateUs>().front();
  EXPECT_EQ(first->ratePanel, &Object("ratePanel"));

  store().SetInt(keys::SelectedLevel, 0);
  e.LoadSceneNow("Gameplay");
  Run(0.1);
  ASSERT_EQ(e.FindComponents<RateUs>().size(), 1u);
  EXPECT_EQ(e.FindComponents<RateUs>().front(), first);
  RateUs::ShowRatingUnconditionally();
  EXPECT_TRUE(Prompted());
  Button("NeverRate").Click();
  EXPECT_FALSE(Prompted());
  RateUs::ShowRatingUnconditionally();  // "never" does not bind the unconditional prompt
  EXPECT_TRUE(Prompted());
}

// Copies in a bare engine: a later copy goes, but runs its check on its own panel first.
TEST(RateUsCopies, ALaterCopyRemovesItselfAfterCheckingOnItsOwnPanel) {
  engine::SetLogSink({});
  engine::Engine e;
  int64_t now = kStart;
  e.clock.source = [&] { return now; };
  const auto place = [&](const char* name, bool check) {
    RateUs* made = nullptr;
    e.BuildNow([&](engine::Engine& en) {
      auto& panel = en.CreateObject(std::string(name) + "Panel");
      panel.SetActive(false);
      auto& rate = en.CreateObject(name).AddComponent<RateUs>();
      rate.ratePanel = &panel;
      rate.checkRateOnStart = check;
      made = &rate;
    });
    return made;
  };
  place("First", true);  // records the time
  now += 5;
  place("Second", true);
  EXPECT_TRUE(e.Find("SecondPanel")->ActiveSelf());
  EXPECT_FALSE(e.Find("FirstPanel")->ActiveSelf());
  e.Frame(1.0 / 60.0);
  EXPECT_EQ(e.Find("Second"), nullptr);
  ASSERT_NE(e.Find("First"), nullptr);
  EXPECT_TRUE(e.Find("SecondPanel")->ActiveSelf());  // it lay outside the copy, so it stays
  RateUs::ShowRatingUnconditionally();
  EXPECT_TRUE(e.Find("FirstPanel")->ActiveSelf());  // the class-wide prompt is the first copy's
  engine::SetLogSink(engine::StderrSink());
}

}  // namespace
}  // namespace menus_test
