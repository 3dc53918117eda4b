// Typewriter tests: character timing with and without the invisible rest,
// several characters in one long frame, replacing and removing jobs, the
// callback's once-only rule, pause, empty texts, 16-bit counting, and a
// callback that changes the job list during the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui_text.h"
#include "gameplay/text_writer_with_animation.h"

namespace {

using gameplay::TextWriterWithAnimation;
constexpr double kFrame = 1.0 / 60.0;
const std::string kOpen = "<color=#00000000>";
const std::string kClose = "</color>";

class Typewriter : public ::testing::Test {
 protected:
  Typewriter() {
    engine::SetLogSink({});
    e.CreateObject("TextWriter").AddComponent<TextWriterWithAnimation>();
    e.Frame(kFrame);  // started
  }
  ~Typewriter() override { engine::SetLogSink(engine::StderrSink()); }

  engine::UIText& NewText() { return e.CreateObject("text").AddComponent<engine::UIText>(); }
  void Run(double seconds) {
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) e.Frame(kFrame);
  }
  TextWriterWithAnimation::Job Add(engine::UIText& text, const std::string& what, float perCharacter,
                                   bool invisible, bool replace = false) {
    return TextWriterWithAnimation::AddWriter_Static(&text, what, perCharacter, invisible, replace,
                                                     [this, &text] { completions.push_back(&text); });
  }
  int Completions(const engine::UIText& text) const {
    return static_cast<int>(std::count(completions.begin(), completions.end(), &text));
  }
  size_t Jobs() const { return TextWriterWithAnimation::instance->textWriterSingleList.size(); }

  engine::Engine e;
  std::vector<const engine::UIText*> completions;
};

TEST_F(Typewriter, WritesOneCharacterPerIntervalWithOrWithoutTheInvisibleRest) {
  struct Case {
    bool invisible;
    std::vector<std::string> shown;  // after the first frame, then after each further 0.1 s
  } cases[] = {
      {true,
       {"a" + kOpen + "bcde" + kClose, "ab" + kOpen + "cde" + kClose, "abc" + kOpen + "de" + kClose,
        "abcd" + kOpen + "e" + kClose, "abcde" + kOpen + kClose}},
      {false, {"a", "ab", "abc", "abcd", "abcde"}},
  };
  for (const Case& c : cases) {
    auto& text = NewText();
    Add(text, "abcde", 0.1f, c.invisible);
    for (size_t k = 0; k < c.shown.size(); ++k) {
      Run(k == 0 ? kFrame : 0.1);
      EXPECT_EQ(text.text, c.shown[k]) << c.invisible << " step " << k;
      EXPECT_EQ(Completions(text), k + 1 == c.shown.size() ? 1 : 0) << k;
    }
    EXPECT_EQ(Jobs(), 0u);
    Run(1.0);
    EXPECT_EQ(Completions(text), 1);  // once only
  }
}

TEST_F(Typewriter, ALongFrameWritesSeveralCharactersAndShowsTheLast) {
  auto& text = NewText();
  Add(text, "abcdefgh", 0.1f, false);
  e.time.maxDelta = 0.25;  // no stall cap for this one frame
  e.Frame(0.25);  // the timer starts at 0: characters at 0, 0.1 and 0.2
  EXPECT_EQ(text.text, "abc");
}

TEST_F(Typewriter, ZeroOrNegativeTimeWritesEverythingInTheFirstFrame) {
  for (float perCharacter : {0.0f, -1.0f}) {
    auto& text = NewText();
    Add(text, "hello", perCharacter, true);
    e.Frame(kFrame);
    EXPECT_EQ(text.text, "hello" + kOpen + kClose);
    EXPECT_EQ(Completions(text), 1);
  }
}

TEST_F(Typewriter, ReplacingAJobEndsTheOldOneWithoutItsCallback) {
  auto& text = NewText();
  Add(text, "first message", 0.1f, false);
  Run(0.2);
  Add(text, "second", 0.01f, false, /*replace=*/true);
  EXPECT_EQ(Jobs(), 1u);
  Run(1.0);
  EXPECT_EQ(text.text, "second");
  EXPECT_EQ(Completions(text), 1);  // the second job's only
}

TEST_F(Typewriter, TwoJobsOnOneElementWithoutReplacingBothWriteTheLaterWinning) {
  auto& text = NewText();
  Add(text, "aaaa", 0.1f, false);
  Add(text, "bbbb", 0.1f, false);
  e.Frame(kFrame);
  EXPECT_EQ(text.text, "b");
  EXPECT_EQ(Jobs(), 2u);
}

TEST_F(Typewriter, RemoveWriterStopsWhereItStandsAndNeverCallsBack) {
  auto& text = NewText();
  auto& other = NewText();
  Add(text, "abcdef", 0.1f, false);
  Add(other, "xyz", 0.1f, false);
  Run(0.15);
  TextWriterWithAnimation::RemoveWriter_Static(&text);
  const std::string partial = text.text;
  EXPECT_EQ(partial, "ab");
  Run(1.0);
  EXPECT_EQ(text.text, partial);
  EXPECT_EQ(Completions(text), 0);
  EXPECT_EQ(other.text, "xyz");  // the other element's job ran on
}

TEST_F(Typewriter, WriteAllAndDestroyShowsTheWholeTextAndCallsBackOnce) {
  auto& text = NewText();
  auto job = Add(text, "abcdef", 0.1f, true);
  auto sibling = Add(text, "zzzzzz", 0.1f, true);
  Run(0.15);
  ASSERT_TRUE(job->IsActive());
  job->WriteAllAndDestroy();
  EXPECT_EQ(text.text, "abcdef");  // no tag
  EXPECT_FALSE(job->IsActive());
  EXPECT_EQ(Completions(text), 1);
  EXPECT_EQ(Jobs(), 0u);  // every job on that element is gone
  job->WriteAllAndDestroy();
  EXPECT_EQ(Completions(text), 1);
}

TEST_F(Typewriter, PauseFreezesTheWritingAndResumeGoesOn) {
  auto& text = NewText();
  Add(text, "abcdef", 0.1f, false);
  Run(0.15);
  EXPECT_EQ(text.text, "ab");
  e.time.timeScale = 0.0f;
  Run(2.0);
  EXPECT_EQ(text.text, "ab");
  e.time.timeScale = 1.0f;
  Run(0.1);
  EXPECT_EQ(text.text, "abc");
}

TEST_F(Typewriter, AnEmptyTextCompletesAtOnceAndCallsBackOnce) {
  auto& text = NewText();
  text.text = "old";
  auto job = Add(text, "", 0.1f, true);
  EXPECT_EQ(Completions(text), 1);
  EXPECT_EQ(text.text, "");
  EXPECT_FALSE(job->IsActive());
  Run(0.5);
  EXPECT_EQ(Completions(text), 1);
  EXPECT_EQ(Jobs(), 0u);
}

TEST_F(Typewriter, CountsSixteenBitUnitsAndNeverCutsABrokenCharacterIntoTheText) {
  auto& text = NewText();
  // "é" is one unit, "😀" two (a surrogate pair): three characters take four steps.
  Add(text, "é😀", 0.1f, false);
  std::vector<std::string> seen;
  for (int k = 0; k < 3; ++k) {
    Run(k == 0 ? kFrame : 0.1);
    seen.push_back(text.text);
  }
  EXPECT_EQ(seen[0], "é");
  EXPECT_EQ(seen[1], "é\xEF\xBF\xBD");  // half a pair shows as U+FFFD, never as broken UTF-8
  EXPECT_EQ(seen[2], "é😀");
  EXPECT_EQ(Completions(text), 1);
}

TEST_F(Typewriter, CallbacksThatChangeTheListNeverMakeTheWalkSkipOrDropTheWrongJob) {
  auto& a = NewText();
  auto& b = NewText();
  auto& c = NewText();
  auto& added = NewText();
  std::vector<std::string> calls;
  // a completes first frame; its callback removes b's job (behind it) and adds a new one.
  TextWriterWithAnimation::AddWriter_Static(&a, "a", 0.0f, false, false, [&] {
    calls.push_back("a");
    TextWriterWithAnimation::RemoveWriter_Static(&b);
    TextWriterWithAnimation::AddWriter_Static(&added, "new", 0.0f, false, false, [&] { calls.push_back("new"); });
  });
  TextWriterWithAnimation::AddWriter_Static(&b, "bbb", 0.1f, false, false, [&] { calls.push_back("b"); });
  // c removes its own job from inside its callback.
  TextWriterWithAnimation::AddWriter_Static(&c, "c", 0.0f, false, false, [&] {
    calls.push_back("c");
    TextWriterWithAnimation::RemoveWriter_Static(&c);
  });
  auto& d = NewText();
  TextWriterWithAnimation::AddWriter_Static(&d, "dddd", 0.1f, false, false, [&] { calls.push_back("d"); });
  e.Frame(kFrame);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "new"}));
  EXPECT_EQ(added.text, "new");  // added during the walk, ran in the same frame
  EXPECT_EQ(b.text, "");         // removed before its turn
  EXPECT_EQ(d.text, "d");        // not skipped
  ASSERT_EQ(Jobs(), 1u);
  EXPECT_EQ(TextWriterWithAnimation::instance->textWriterSingleList.front()->GetUIText(), &d);
}

TEST_F(Typewriter, TheNewestServiceIsTheInstance) {
  auto& later = e.CreateObject("TextWriter2").AddComponent<TextWriterWithAnimation>();
  EXPECT_EQ(TextWriterWithAnimation::instance, &later);
}

}  // namespace
