// Routine and scheduled-call tests: game-time waits against frame counts,
// time scale, what stops a routine, and Invoke / InvokeRepeating timing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine_test_util.h"

namespace {

using engine::Engine;
using engine::GameObject;
using engine::Routine;
using enginetest::Frames;
using enginetest::kFrame;

// Adds no behaviour of its own. The base supplies StartRoutine, Invoke and CancelInvoke, and the
// component's address is the owner the scheduler's counts are asked about.
class Host : public engine::ComponentOf<Host> {};

// Set when the routine's frame is destroyed, so a test sees that a stopped
// routine is really gone and not just never resumed.
struct Probe {
  bool* gone;
  ~Probe() { *gone = true; }
};

// A result of 0 means "not resumed yet", which works because even a zero wait resumes on frame 1
// at the earliest.
Routine WaitThenMark(double seconds, const Engine* e, uint64_t* frame) {
  co_await engine::wait(seconds);
  *frame = e->time.frameCount;
}

// Never returns by itself, so gone turns true only when something destroys the suspended
// coroutine. The increment follows the await, so count equals the number of resumes and is still 0
// right after the start.
Routine CountFrames(int* count, bool* gone) {
  Probe probe{gone};
  for (;;) {
    co_await engine::nextFrame();
    ++*count;
  }
}

class RoutineTest : public ::testing::Test {
 protected:
  // What routines write to outlives the engine: its teardown destroys them.
  int count = 0;
  bool gone = false;
  std::vector<std::string> journal;
  // Members are destroyed in reverse order, so the engine goes before journal, gone and count.
  // Declared above them, it would let a Probe write to a dead flag during teardown.
  Engine e;
  GameObject& parent = e.CreateObject("Parent");
  GameObject& object = e.CreateObject("Object", &parent);
  Host& host = object.AddComponent<Host>();
};

struct WaitCase {
  float timeScale;
  double seconds;
  // Derived as seconds / timeScale * 60, since the cases take a frame as a sixtieth of a second:
  // waiting 1.0 at scale 0.5 gives 120. A zero wait still suspends, so it resumes on frame 1, not
  // 0.
  uint64_t frame;  // the frame it must resume on
};

TEST_F(RoutineTest, WaitResumesOnTheFrameGameTimeReachesIt) {
  const std::vector<WaitCase> cases = {
      {1.0f, 1.0, 60}, {1.0f, 0.5, 30}, {0.5f, 1.0, 120}, {2.0f, 1.0, 30}, {1.0f, 0.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << " wait " << c.seconds);
    uint64_t resumed = 0;
    // The expected frames are absolute numbers, so each case needs an engine whose frameCount has
    // not advanced yet.
    Engine fresh;
    fresh.time.timeScale = c.timeScale;
    Host& h = fresh.CreateObject("Object").AddComponent<Host>();
    ASSERT_TRUE(h.StartRoutine(WaitThenMark(c.seconds, &fresh, &resumed)));
    // The cap ends the loop if the routine never resumes; the slowest case needs 120 frames.
    for (int i = 0; i < 400 && resumed == 0; ++i) fresh.Frame(kFrame);
    EXPECT_EQ(resumed, c.frame);
  }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsAndTheRestRunsAfterwards) {
  uint64_t resumed = 0;
  ASSERT_TRUE(host.StartRoutine(WaitThenMark(1.0, &e, &resumed)));
  Frames(e, 30);
  e.time.timeScale = 0.0f;
  Frames(e, 500);
  EXPECT_EQ(resumed, 0u);
  e.time.timeScale = 1.0f;
  Frames(e, 29);
  EXPECT_EQ(resumed, 0u);
  e.Frame(kFrame);  // the 30th game-time frame after the pause: one second in all
  // Comparing with the current frameCount shows that the resume happened in this very frame.
  EXPECT_EQ(resumed, e.time.frameCount);
}

TEST_F(RoutineTest, NextFrameResumesEveryFrameEvenAtTimeScaleZero) {
  e.time.timeScale = 0.0f;
  ASSERT_TRUE(host.StartRoutine(CountFrames(&count, &gone)));
  EXPECT_EQ(count, 0);
  Frames(e, 5);
  EXPECT_EQ(count, 5);
}

Routine Steps(std::vector<std::string>* journal) {
  journal->push_back("before");
  co_await engine::nextFrame();
  journal->push_back("after");
}

// The co_return is what makes this a coroutine; without it there would be no Routine to return.
Routine NoWait(std::vector<std::string>* journal) {
  journal->push_back("all");
  co_return;
}

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstAwait) {
  const engine::RoutineId id = host.StartRoutine(Steps(&journal));
  EXPECT_EQ(journal, (std::vector<std::string>{"before"}));
  EXPECT_TRUE(e.scheduler.IsRunning(id));
  e.Frame(kFrame);
  EXPECT_EQ(journal, (std::vector<std::string>{"before", "after"}));
  EXPECT_FALSE(e.scheduler.IsRunning(id));

  // One that never waits is done before StartRoutine returns.
  journal.clear();
  // The result is false because nothing is left to run. A refused start also gives false, so the
  // journal is what shows that the body ran.
  EXPECT_FALSE(host.StartRoutine(NoWait(&journal)));
  EXPECT_EQ(journal, (std::vector<std::string>{"all"}));
}

struct StopCase {
  const char* name;
  void (*stop)(Engine&, GameObject& parent, GameObject& object);
  int extraFrames;  // frames the routine still gets after the stop
  // Set only where the object survives the stop; after a destroy the test must not touch o or h
  // again.
  bool reactivate;
};

TEST_F(RoutineTest, DeactivatingOrDestroyingTheObjectStopsItsRoutines) {
  const std::vector<StopCase> cases = {
      {"deactivate object", [](Engine&, GameObject&, GameObject& o) { o.SetActive(false); }, 0, true},
      {"deactivate parent", [](Engine&, GameObject& p, GameObject&) { p.SetActive(false); }, 0, true},
      {"destroy now", [](Engine& en, GameObject&, GameObject& o) { en.DestroyImmediate(o); }, 0, false},
      // Destroy() lands at the end of the next frame, after that frame's routines.
      {"destroy at end of frame", [](Engine& en, GameObject&, GameObject& o) { en.Destroy(o); }, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    bool freed = false;
    Engine fresh;
    GameObject& p = fresh.CreateObject("Parent");
    GameObject& o = fresh.CreateObject("Object", &p);
    Host& h = o.AddComponent<Host>();
    ASSERT_TRUE(h.StartRoutine(CountFrames(&runs, &freed)));
    Frames(fresh, 3);
    ASSERT_EQ(runs, 3);
    c.stop(fresh, p, o);
    Frames(fresh, 5);
    // For the end-of-frame destroy this is 3 + 1 = 4: the stop falls between frames, and the next
    // frame resumes the routine once more before the object goes.
    EXPECT_EQ(runs, 3 + c.extraFrames);
    EXPECT_TRUE(freed);
    if (c.reactivate) {
      // One of the two calls is redundant in each case, but together they undo either kind of
      // deactivation.
      p.SetActive(true);
      o.SetActive(true);
      Frames(fresh, 5);
      // Reactivating must not revive the routine. Plain 3 is enough here, as both reactivating
      // cases have no extra frames.
      EXPECT_EQ(runs, 3);
      EXPECT_EQ(fresh.scheduler.RoutineCount(&h), 0);
    }
  }
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedAndLogged) {
  engine::LogCapture log;
  object.SetActive(false);
  EXPECT_FALSE(host.StartRoutine(CountFrames(&count, &gone)));
  EXPECT_TRUE(log.Contains("[routine] Object"));
  // Activating the object afterwards shows that the refused routine was not kept for later.
  object.SetActive(true);
  Frames(e, 2);
  EXPECT_EQ(count, 0);
}

using Hide = void (*)(Engine&, GameObject&);

// After hide returns, h may point to a destroyed component, so the rest uses only journal and
// gone, whose targets live in the test.
Routine HideOwnObject(Host* h, Hide hide, std::vector<std::string>* journal, bool* gone) {
  Probe probe{gone};
  co_await engine::nextFrame();
  journal->push_back("hide");
  hide(h->engine(), h->gameObject());
  journal->push_back("still running");
  co_await engine::nextFrame();
  journal->push_back("resumed after hiding");
}

TEST_F(RoutineTest, ARoutineThatSwitchesOffItsOwnObjectRunsToItsNextAwaitThenIsGone) {
  const std::vector<std::pair<const char*, Hide>> cases = {
      {"deactivate", [](Engine&, GameObject& o) { o.SetActive(false); }},
      {"destroy now", [](Engine& en, GameObject& o) { en.DestroyImmediate(o); }},
      {"destroy at end of frame", [](Engine& en, GameObject& o) { en.Destroy(o); }},
  };
  for (const auto& [name, hide] : cases) {
    SCOPED_TRACE(name);
    std::vector<std::string> lines;
    bool freed = false;
    Engine fresh;
    GameObject& o = fresh.CreateObject("Object");
    Host& h = o.AddComponent<Host>();
    ASSERT_TRUE(h.StartRoutine(HideOwnObject(&h, hide, &lines, &freed)));
    Frames(fresh, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"hide", "still running"}));
    EXPECT_TRUE(freed);
    if (fresh.Find("Object")) {  // deactivated, not destroyed
      o.SetActive(true);
      Frames(fresh, 3);
      EXPECT_EQ(lines.size(), 2u);
    }
  }
}

Routine HideAtOnce(Host* h, std::vector<std::string>* journal) {
  journal->push_back("inner hides");
  h->gameObject().SetActive(false);
  co_return;
}

Routine StartsAHider(Host* h, std::vector<std::string>* journal, bool* gone) {
  Probe probe{gone};
  // Waiting first makes the nested start happen inside a frame's walk over the routines, not
  // inside the outer StartRoutine call.
  co_await engine::nextFrame();
  (void)h->StartRoutine(HideAtOnce(h, journal));
  // The outer routine is still on the stack here: it must not have been freed.
  journal->push_back(*gone ? "outer freed while running" : "outer continues");
  co_await engine::nextFrame();
  journal->push_back("outer resumed after hiding");
}

TEST_F(RoutineTest, ARoutineStartedFromARoutineMayDeactivateTheObjectOfBoth) {
  ASSERT_TRUE(host.StartRoutine(StartsAHider(&host, &journal, &gone)));
  Frames(e, 3);
  EXPECT_EQ(journal, (std::vector<std::string>{"inner hides", "outer continues"}));
  EXPECT_TRUE(gone);
}

Routine MarkStartAndResume(const Engine* e, uint64_t* started, uint64_t* resumed) {
  *started = e->time.frameCount;
  co_await engine::wait(0.0);  // due at once, but not in the walk it was started from
  *resumed = e->time.frameCount;
}

Routine StartsAnother(Host* h, const Engine* e, uint64_t* started, uint64_t* resumed) {
  co_await engine::nextFrame();
  (void)h->StartRoutine(MarkStartAndResume(e, started, resumed));
}

// In frame 1 the outer routine resumes and starts the inner one, whose zero wait is already due.
// If the walk also visited routines added during it, resumed would be 1 instead of 2.
TEST_F(RoutineTest, RoutinesStartedDuringTheWalkResumeFromTheNextFrame) {
  uint64_t started = 0, resumed = 0;
  ASSERT_TRUE(host.StartRoutine(StartsAnother(&host, &e, &started, &resumed)));
  e.Frame(kFrame);
  EXPECT_EQ(started, 1u);
  EXPECT_EQ(resumed, 0u);
  e.Frame(kFrame);
  EXPECT_EQ(resumed, 2u);
}

// With early set the throw happens inside StartRoutine, otherwise inside a later Frame call, so
// both paths into the coroutine are covered.
Routine Throws(bool early) {
  if (early) throw std::runtime_error("boom before the first wait");
  co_await engine::nextFrame();
  throw std::runtime_error("boom after a wait");
}

TEST_F(RoutineTest, AnExceptionInARoutineIsLoggedAndEndsOnlyThatRoutine) {
  engine::LogCapture log;
  // A bystander that must keep counting: it reaches 2 after two frames and is the one routine left
  // at the end.
  ASSERT_TRUE(host.StartRoutine(CountFrames(&count, &gone)));
  EXPECT_NO_THROW(EXPECT_FALSE(host.StartRoutine(Throws(true))));
  EXPECT_TRUE(log.Contains("boom before the first wait"));
  EXPECT_TRUE(host.StartRoutine(Throws(false)));
  EXPECT_NO_THROW(Frames(e, 2));
  EXPECT_TRUE(log.Contains("boom after a wait"));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(e.scheduler.RoutineCount(&host), 1);
}

// Scheduled calls.

class InvokeTest : public RoutineTest {
 protected:
  std::vector<double> times;
  // The closure captures the fixture, so calls from different owners land in the same list.
  std::function<void()> Mark() {
    return [this] { times.push_back(e.time.time); };
  }
};

TEST_F(InvokeTest, InvokeCallsOnceAfterTheDelay) {
  host.Invoke(Mark(), 0.5);
  // 29 frames are about 0.483 seconds, just short of the delay; the 30th reaches it.
  Frames(e, 29);
  EXPECT_TRUE(times.empty());
  e.Frame(kFrame);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_NEAR(times[0], 0.5, 1e-9);
  Frames(e, 150);
  EXPECT_EQ(times.size(), 1u);
  EXPECT_EQ(e.scheduler.CallCount(&host), 0);
}

TEST_F(InvokeTest, InvokeRepeatingCallsOnEveryPeriod) {
  host.InvokeRepeating(Mark(), 0.5, 1.0);
  // The delay sets the first call and the period the later ones: 0.5, 1.5, 2.5. The next would be
  // due at 3.5, past the end.
  Frames(e, 180);  // three seconds
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[0], 0.5, 1e-9);
  EXPECT_NEAR(times[1], 1.5, 1e-9);
  EXPECT_NEAR(times[2], 2.5, 1e-9);
}

TEST_F(InvokeTest, ARepeatingCallWithoutAPositivePeriodIsLoggedAndCalledOnce) {
  for (const double period : {0.0, -1.0}) {
    SCOPED_TRACE(period);
    engine::LogCapture log;
    // Both rounds share the fixture's list and engine, so marks from the first must not count in
    // the second.
    times.clear();
    host.InvokeRepeating(Mark(), 0.25, period);
    EXPECT_TRUE(log.Contains("not positive"));
    Frames(e, 120);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(e.scheduler.CallCount(&host), 0);
  }
}

TEST_F(InvokeTest, TimeScaleZeroFreezesScheduledCalls) {
  host.Invoke(Mark(), 0.5);
  Frames(e, 20);
  e.time.timeScale = 0.0f;
  Frames(e, 300);
  EXPECT_TRUE(times.empty());
  e.time.timeScale = 1.0f;
  // 20 frames before the freeze and 9 after make 29; the 300 frozen ones add nothing to the delay.
  Frames(e, 9);
  EXPECT_TRUE(times.empty());
  e.Frame(kFrame);
  EXPECT_EQ(times.size(), 1u);
}

TEST_F(InvokeTest, DestroyingTheOwnerCancelsItsCalls) {
  host.InvokeRepeating(Mark(), 0.0, 0.5);
  host.Invoke(Mark(), 2.0);
  // The zero delay makes the repeating call run in the first frame, which proves it was live
  // before the destroy. Its next call and the one due at 2.0 both fall within the 180 frames that
  // follow.
  Frames(e, 1);
  ASSERT_EQ(times.size(), 1u);
  e.DestroyImmediate(object);
  Frames(e, 180);
  EXPECT_EQ(times.size(), 1u);
}

TEST_F(InvokeTest, CancelInvokeStopsTheComponentsCallsOnly) {
  Host& other = e.CreateObject("Other").AddComponent<Host>();
  host.InvokeRepeating(Mark(), 0.5, 0.5);
  other.Invoke(Mark(), 1.0);
  host.CancelInvoke();
  Frames(e, 60);
  ASSERT_EQ(times.size(), 1u);
  // The time tells whose call ran: an uncancelled one from host would have marked 0.5 first.
  EXPECT_NEAR(times[0], 1.0, 1e-9);
}

}  // namespace
