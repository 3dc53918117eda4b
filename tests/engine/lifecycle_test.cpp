// Lifecycle tests: the order of hooks for a scene build, activation,
// components added at run time, destroying, and copying templates; the
// engine's list of roots through all of it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine_test_util.h"

namespace {

using engine::Engine;
using engine::GameObject;
using enginetest::Frames;
using enginetest::Journal;
using enginetest::kFrame;
using enginetest::Record;
using enginetest::Recorder;
using Lines = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  Journal j;  // outlives the engine, whose teardown still runs Destroyed()
  Engine e;
};

TEST_F(LifecycleTest, SceneBuildRunsCreatedAndEnabledParentFirstThenStartedBeforeTheFirstUpdate) {
  Recorder* late = nullptr;
  GameObject* off = nullptr;
  e.scenes.Register("Build", 0, [&](Engine& en) {
    GameObject& root = en.CreateObject("Root");
    GameObject& other = en.CreateObject("Other");
    // Made after Other, yet it wakes with its parent: roots in creation
    // order, each with its children depth first.
    GameObject& child = en.CreateObject("Child", &root);
    Record(child, "C", j, true);  // added first, yet its parent's hooks come first
    Record(root, "A", j, true);
    late = &Record(root, "B", j, true);
    late->SetEnabled(false);
    Record(other, "D", j, true);
    off = &en.CreateObject("Off");
    Record(*off, "E", j);
    off->SetActive(false);
    EXPECT_TRUE(j.lines.empty()) << "no hook runs while the builder builds";
  });
  e.LoadSceneNow("Build");
  EXPECT_EQ(j.Take(), (Lines{"A.Created", "A.Enabled", "B.Created", "C.Created", "C.Enabled", "D.Created",
                             "D.Enabled"}));

  // Started and every walk go by creation order.
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"C.Started", "A.Started", "D.Started", "C.Update", "A.Update", "D.Update"}));
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"C.Update", "A.Update", "D.Update"}));

  late->SetEnabled(true);
  EXPECT_EQ(j.Take(), (Lines{"B.Enabled"}));
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"B.Started", "C.Update", "A.Update", "B.Update", "D.Update"}));

  off->SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"E.Created", "E.Enabled"}));
}

TEST_F(LifecycleTest, SetActivePropagatesToChildren) {
  GameObject& p = e.CreateObject("P");
  GameObject& c = e.CreateObject("C", &p);
  GameObject& g = e.CreateObject("G", &c);
  GameObject& s = e.CreateObject("S", &p);
  s.SetActive(false);  // switched off before it has components: they must wait
  Record(p, "p", j);
  Record(c, "c", j);
  Recorder& gr = Record(g, "g", j);
  Record(s, "s", j);
  EXPECT_EQ(j.Take(), (Lines{"p.Created", "p.Enabled", "c.Created", "c.Enabled", "g.Created", "g.Enabled"}));
  e.Frame(kFrame);
  j.Take();

  p.SetActive(false);
  EXPECT_EQ(j.Take(), (Lines{"p.Disabled", "c.Disabled", "g.Disabled"}));
  EXPECT_TRUE(c.ActiveSelf());
  EXPECT_FALSE(c.ActiveInHierarchy());
  EXPECT_FALSE(g.ActiveInHierarchy());
  Frames(e, 3);
  EXPECT_EQ(gr.updates, 1);
  EXPECT_FALSE(gr.IsActiveAndEnabled());

  p.SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"p.Enabled", "c.Enabled", "g.Enabled"}));
  EXPECT_TRUE(g.ActiveInHierarchy());
  EXPECT_FALSE(s.ActiveInHierarchy());
  e.Frame(kFrame);
  EXPECT_TRUE(j.Take().empty()) << "Started runs once per component, not per activation";
  EXPECT_EQ(gr.updates, 2);

  c.SetActive(false);
  EXPECT_EQ(j.Take(), (Lines{"c.Disabled", "g.Disabled"}));
  s.SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"s.Created", "s.Enabled"}));
}

TEST_F(LifecycleTest, ComponentsAddedAtRunTimeWakeAtOnceAndStartNextFrame) {
  GameObject& on = e.CreateObject("On");
  GameObject& off = e.CreateObject("Off");
  off.SetActive(false);
  e.Frame(kFrame);

  Record(on, "late", j, true);
  Record(off, "dormant", j, true);
  EXPECT_EQ(j.Take(), (Lines{"late.Created", "late.Enabled"}));
  on.SetActive(false);  // switched off and on again before it ever started
  on.SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"late.Disabled", "late.Enabled"}));
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"late.Started", "late.Update"}));
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"late.Update"}));

  off.SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"dormant.Created", "dormant.Enabled"}));
}

TEST_F(LifecycleTest, ComponentsActivatedFromStartedStartInTheSamePass) {
  GameObject& first = e.CreateObject("First");
  GameObject& second = e.CreateObject("Second");
  GameObject& third = e.CreateObject("Third");
  second.SetActive(false);
  third.SetActive(false);
  Record(second, "second", j, true);
  Record(third, "third", j, true);
  Recorder& a = Record(first, "a", j, true);
  a.logFixedUpdates = true;
  a.onStarted = [&](Recorder&) { second.SetActive(true); };
  a.onUpdate = [&](Recorder& self) {
    if (self.updates == 1) third.SetActive(true);
  };
  j.Take();

  e.Frame(kFrame);
  // Woken from Update: Started waits for the next frame, and no Update before it.
  EXPECT_EQ(j.Take(), (Lines{"a.Started", "second.Created", "second.Enabled", "second.Started", "a.FixedUpdate",
                             "second.Update", "a.Update", "third.Created", "third.Enabled"}));
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"third.Started", "a.FixedUpdate", "second.Update", "third.Update", "a.Update"}));
}

struct DestroyCase {
  const char* name;
  bool immediate;
  Lines journal;
};

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameAndDestroyImmediateActsNow) {
  const std::vector<DestroyCase> cases = {
      {"Destroy", false,
       {"T still there", "T.Update", "TC.Update", "TC.Disabled", "TC.Destroyed", "T.Disabled", "T.Destroyed"}},
      {"DestroyImmediate", true, {"TC.Disabled", "TC.Destroyed", "T.Disabled", "T.Destroyed", "T gone"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    Engine fresh;
    Recorder& killer = Record(fresh.CreateObject("Killer"), "K", journal);
    GameObject& target = fresh.CreateObject("T");
    Record(target, "T", journal, true);
    Record(fresh.CreateObject("TC", &target), "TC", journal, true);
    fresh.Frame(kFrame);
    bool armed = true;
    killer.onUpdate = [&, immediate = c.immediate](Recorder&) {
      if (!std::exchange(armed, false)) return;
      if (immediate)
        fresh.DestroyImmediate(target);
      else
        fresh.Destroy(target);
      journal.Add(fresh.Find("T") ? "T still there" : "T gone");
    };
    const int before = fresh.ObjectCount();
    journal.Take();
    fresh.Frame(kFrame);
    EXPECT_EQ(journal.Take(), c.journal);
    EXPECT_EQ(fresh.Find("T"), nullptr);
    EXPECT_EQ(fresh.Find("TC"), nullptr);
    EXPECT_EQ(fresh.ObjectCount(), before - 2);
    fresh.Frame(kFrame);
    EXPECT_TRUE(journal.Take().empty());
  }
}

TEST_F(LifecycleTest, OnlyComponentsThatWokeGetDestroyed) {
  GameObject& o = e.CreateObject("O");
  GameObject& asleep = e.CreateObject("Asleep", &o);
  asleep.SetActive(false);
  Record(o, "o", j);
  Record(asleep, "asleep", j);
  j.Take();
  e.DestroyImmediate(o);
  EXPECT_EQ(j.Take(), (Lines{"o.Disabled", "o.Destroyed"}));
}

// Holds references a copy must point at its own parts, and one outside.
class Linker : public engine::ComponentOf<Linker> {
 public:
  GameObject* cargo = nullptr;
  Recorder* cargoRecorder = nullptr;
  GameObject* world = nullptr;
  void RemapReferences(const engine::CloneMap& map) override {
    map.Fix(cargo);
    map.Fix(cargoRecorder);
    map.Fix(world);
  }
};

TEST_F(LifecycleTest, InstantiateCopiesATemplateIntoActiveSceneObjectsWithRemappedReferences) {
  GameObject& world = e.CreateObject("World");
  GameObject& truck = e.CreatePrefab("Truck");
  GameObject& cargo = e.CreateObject("Cargo", &truck);
  GameObject& spare = e.CreateObject("Spare", &truck);
  spare.SetActive(false);
  Recorder& truckRecorder = Record(truck, "truck", j, true);
  Recorder& cargoRecorder = Record(cargo, "cargo", j);
  Record(spare, "spare", j);
  auto& link = truck.AddComponent<Linker>();
  link.cargo = &cargo;
  link.cargoRecorder = &cargoRecorder;
  link.world = &world;
  Frames(e, 2);
  EXPECT_TRUE(j.Take().empty()) << "templates never get hooks";
  EXPECT_TRUE(cargo.IsPrefab());
  EXPECT_FALSE(truck.ActiveInHierarchy());
  EXPECT_EQ(e.Find("Truck"), nullptr);

  GameObject& copy = e.Instantiate(truck);
  EXPECT_EQ(j.Take(), (Lines{"truck.Created", "truck.Enabled", "cargo.Created", "cargo.Enabled"}));
  EXPECT_FALSE(copy.IsPrefab());
  EXPECT_TRUE(copy.ActiveInHierarchy());
  EXPECT_EQ(e.Find("Truck"), &copy);
  GameObject* copyCargo = copy.FindChild("Cargo");
  ASSERT_NE(copyCargo, nullptr);
  EXPECT_NE(copyCargo, &cargo);
  EXPECT_TRUE(copyCargo->ActiveInHierarchy());
  ASSERT_NE(copy.FindChild("Spare"), nullptr);
  EXPECT_FALSE(copy.FindChild("Spare")->ActiveSelf());

  const auto* copyLink = copy.GetComponent<Linker>();
  ASSERT_NE(copyLink, nullptr);
  EXPECT_EQ(copyLink->cargo, copyCargo);
  EXPECT_EQ(copyLink->cargoRecorder, copyCargo->GetComponent<Recorder>());
  EXPECT_EQ(copyLink->world, &world);
  EXPECT_EQ(link.cargo, &cargo) << "the template keeps its own references";

  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"truck.Started", "cargo.Started", "truck.Update"}));
  EXPECT_EQ(truckRecorder.updates, 0);

  GameObject& second = e.Instantiate(truck);
  EXPECT_EQ(second.GetComponent<Linker>()->cargo, second.FindChild("Cargo"));
  EXPECT_NE(second.FindChild("Cargo"), copyCargo);
}

}  // namespace

namespace {

// The per-frame walk keeps creation order through components switching off
// and on, and skips, within the same walk, one switched off or destroyed by
// a component before it.
TEST_F(LifecycleTest, UpdatesKeepCreationOrderThroughSwitchingOffAndOnAndDestroying) {
  GameObject& o = e.CreateObject("Row");
  GameObject& gone = e.CreateObject("Gone");
  Recorder& a = Record(o, "a", j, true);
  Recorder& b = Record(o, "b", j, true);
  Record(o, "c", j, true);
  Record(gone, "d", j, true);
  e.Frame(kFrame);
  j.Take();

  a.onUpdate = [&](Recorder&) { b.SetEnabled(false); };
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"a.Update", "b.Disabled", "c.Update", "d.Update"}));

  a.onUpdate = [&](Recorder&) {
    b.SetEnabled(true);
    e.DestroyImmediate(gone);
  };
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"a.Update", "b.Enabled", "d.Disabled", "d.Destroyed", "c.Update"}));
  a.onUpdate = nullptr;
  Record(o, "e", j, true);
  j.Take();
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"e.Started", "a.Update", "b.Update", "c.Update", "e.Update"}));

  // One a hook adds mid-walk wakes at once and joins the walk from the next frame.
  bool add = true;
  a.onUpdate = [&](Recorder&) {
    if (std::exchange(add, false)) Record(o, "f", j, true);
  };
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"a.Update", "f.Created", "f.Enabled", "b.Update", "c.Update", "e.Update"}));
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"f.Started", "a.Update", "b.Update", "c.Update", "e.Update", "f.Update"}));
}

// World poses are cached: moving or re-parenting an object moves what hangs
// under it, however deep, and however recently that was read.
TEST_F(LifecycleTest, AWorldPoseFollowsItsParentsAfterItWasRead) {
  GameObject& root = e.CreateObject("Root");
  GameObject& mid = e.CreateObject("Mid", &root);
  GameObject& leaf = e.CreateObject("Leaf", &mid);
  GameObject& other = e.CreateObject("Other");
  mid.SetLocalPosition({0, 1, 0});
  leaf.SetLocalPosition({0, 0, 1});
  EXPECT_EQ(leaf.Position(), glm::vec3(0, 1, 1));
  root.SetLocalPosition({5, 0, 0});
  EXPECT_EQ(leaf.Position(), glm::vec3(5, 1, 1));
  EXPECT_EQ(mid.Position(), glm::vec3(5, 1, 0));
  other.SetLocalPosition({0, 0, -10});
  mid.SetParent(&other);
  EXPECT_EQ(leaf.Position(), glm::vec3(0, 1, -9));
  other.SetWorldPose(engine::Pose{{1, 1, 1}, {}});
  EXPECT_EQ(leaf.Position(), glm::vec3(1, 2, 2));
}

}  // namespace

namespace {

// The roots the walks start from are kept as objects come, move and go,
// always in creation order, never with a template, a child or a freed object.
TEST(Roots, FollowCreationReparentingDestroyingAndTemplates) {
  engine::Engine e;
  auto names = [&e] {
    std::vector<std::string> out;
    for (const engine::GameObject* o : e.Roots()) out.push_back(o->name);
    return out;
  };
  engine::GameObject& a = e.CreateObject("a");
  engine::GameObject& b = e.CreateObject("b");
  engine::GameObject& c = e.CreateObject("c");
  const engine::GameObject& prefab = e.CreatePrefab("template");
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
  b.SetParent(&c);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
  c.SetParent(&a);
  b.SetParent(nullptr);  // back among the roots, in its place by creation
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
  c.SetParent(nullptr);
  e.CreateObject("d", &c);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
  e.Destroy(b);
  e.Frame(1.0 / 60.0);
  e.DestroyImmediate(a);
  e.Instantiate(prefab);
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "template"}));  // the copy is a live root
  e.Frame(1.0 / 60.0);
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "template"}));
}

}  // namespace

namespace {

// A seed draws the same numbers on every platform (the web build's C++
// library maps a generator's output into a range differently from the
// desktop's): these are the draws the desktop and the web build both make.
TEST(EngineRandom, ASeedDrawsTheSameRangesOnEveryPlatform) {
  struct Case {
    uint64_t seed;
    int min, max;
    std::vector<int> drawn;
  };
  const Case cases[] = {
      {1, 0, 3, {1, 3, 0, 0, 3, 1, 3, 1}},
      {5, 0, 3, {3, 2, 3, 1, 2, 2, 0, 1}},
      {7, -2, 2, {-2, 0, -1, -1, 1, 0, 0, 2}},
      {3, 0, 999999, {658986, 761048, 471737, 553667, 426360, 102280, 987840, 173525}},
      {9, INT32_MIN, INT32_MAX,
       {-2102926978, -582135460, 8051326, -3735051, -18153546, -2115086280, -1572690181, -789310570}},
  };
  for (const Case& c : cases) {
    engine::EngineConfig config;
    config.seed = c.seed;
    engine::Engine e(config);
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(e.RandomRange(c.min, c.max));
    EXPECT_EQ(drawn, c.drawn) << "seed " << c.seed;
  }
  engine::Engine e;
  EXPECT_EQ(e.RandomRange(4, 4), 4);
  EXPECT_EQ(e.RandomRange(5, 1), 5);  // an empty range gives its start
}

}  // namespace
