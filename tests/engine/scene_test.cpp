// Scene tests: registering and loading by name and build index, loads at
// the end of the frame, objects that survive a load, and a singleton
// handing over to the copy in a reloaded scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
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

// The game's managers keep a static pointer to the one running copy.
class Singleton : public engine::ComponentOf<Singleton> {
 public:
  // Filled by the first copy whose Started() finds it empty, and emptied again only by that same
  // copy's Destroyed().
  static Singleton* instance;
  // Counts Started() calls over all copies and never goes down, so it shows that a second copy
  // really started.
  static int starts;
  void Started() override {
    ++starts;
    // A copy that starts while another still holds the pointer does not take it. A handover
    // therefore needs the old copy's Destroyed() to run before the new copy's Started().
    if (!instance) instance = this;
  }
  void Destroyed() override {
    // Without this check, destroying a copy that never claimed the pointer would clear it for the
    // one that did.
    if (instance == this) instance = nullptr;
  }
};
Singleton* Singleton::instance = nullptr;
int Singleton::starts = 0;

// Gives each test a fresh engine with two scenes registered and none loaded, so a test must load
// one before looking up objects.
class SceneTest : public ::testing::Test {
 protected:
  Journal j;  // outlives the engine, whose teardown still runs Destroyed()
  Engine e;

  SceneTest() {
    // Statics outlive a single test's engine, so both are reset here to keep one test's count out
    // of the next.
    Singleton::instance = nullptr;
    Singleton::starts = 0;
    e.scenes.Register("Menu", 0, [this](Engine& en) {
      Record(en.CreateObject("MenuRoot"), "menu", j, true);
      Record(en.CreateObject("MenuLate"), "late", j, true);
      GameObject& music = en.CreateObject("Music");
      Record(music, "music", j, true);
      Record(en.CreateObject("Track", &music), "track", j);
    });
    e.scenes.Register("Level", 1, [this](Engine& en) {
      Record(en.CreateObject("LevelRoot"), "level", j, true);
      en.CreateObject("Boss").AddComponent<Singleton>();
    });
  }

  // Dereferences both lookups unchecked: the object must exist right now and carry a Recorder, as
  // MenuRoot and Music do but Boss does not.
  Recorder& RecorderOf(std::string_view name) { return *e.Find(name)->GetComponent<Recorder>(); }
};

TEST_F(SceneTest, LoadsByNameAndByBuildIndex) {
  EXPECT_TRUE(e.scenes.Has("Level"));
  EXPECT_FALSE(e.scenes.Has("Nowhere"));
  EXPECT_EQ(e.scenes.BuildIndexOf("Level"), 1);
  EXPECT_EQ(e.scenes.BuildIndexOf("Nowhere"), -1);

  e.LoadSceneNow("Menu");
  EXPECT_EQ(e.scenes.ActiveName(), "Menu");
  EXPECT_EQ(e.scenes.ActiveBuildIndex(), 0);
  EXPECT_NE(e.Find("MenuRoot"), nullptr);

  e.scenes.LoadScene(1);
  EXPECT_EQ(e.scenes.ActiveName(), "Menu") << "a load waits for the end of the frame";
  e.Frame(kFrame);
  EXPECT_EQ(e.scenes.ActiveName(), "Level");
  EXPECT_EQ(e.scenes.ActiveBuildIndex(), 1);
  // The immediate load and the queued one both count: 1 + 1 = 2.
  EXPECT_EQ(e.scenes.LoadCount(), 2);
  EXPECT_EQ(e.Find("MenuRoot"), nullptr);
  EXPECT_NE(e.Find("LevelRoot"), nullptr);
}

TEST_F(SceneTest, ALoadAskedForDuringAFrameHappensAtItsEnd) {
  e.LoadSceneNow("Menu");
  e.DestroyImmediate(*e.Find("Music"));  // keeps the journal to the two menu objects
  // Drops what loading and destroying wrote, so the next Take() holds this frame's lines alone.
  j.Take();
  // Asked for at the very start of the frame: the whole frame still runs.
  RecorderOf("MenuRoot").onStarted = [this](Recorder&) {
    e.scenes.LoadScene("Level");
    j.Add("asked in " + e.scenes.ActiveName());
  };

  e.Frame(kFrame);
  // Both menu objects finish starting and updating before either is torn down, and the teardown is
  // complete before the first level object is created. The new objects are created and enabled in
  // this frame, but start only in the next.
  EXPECT_EQ(j.Take(), (Lines{"menu.Started", "asked in Menu", "late.Started", "menu.Update", "late.Update",
                             "menu.Disabled", "menu.Destroyed", "late.Disabled", "late.Destroyed", "level.Created",
                             "level.Enabled"}));
  EXPECT_EQ(e.scenes.ActiveName(), "Level");
  e.Frame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"level.Started", "level.Update"}));
}

TEST_F(SceneTest, EveryLoadStartsTheNewSceneAtTheNormalPace) {
  // However the time was stopped or slowed: a load asked for during a frame, or at once.
  for (float scale : {0.0f, 0.25f}) {
    e.LoadSceneNow("Menu");
    e.time.timeScale = scale;
    e.scenes.LoadScene("Level");
    // At scale 0 this also shows that a stopped clock does not hold back the queued load.
    e.Frame(kFrame);
    EXPECT_EQ(e.scenes.ActiveName(), "Level");
    EXPECT_EQ(e.time.timeScale, 1.0f) << scale;
    e.time.timeScale = scale;
    e.LoadSceneNow("Menu");
    EXPECT_EQ(e.time.timeScale, 1.0f) << scale;
  }
}

TEST_F(SceneTest, ObjectsMarkedToSurviveKeepTheirStateAcrossALoad) {
  e.LoadSceneNow("Menu");
  GameObject* music = e.Find("Music");
  GameObject* track = e.Find("Track");
  e.DontDestroyOnLoad(*track);  // marks its root
  e.Frame(kFrame);
  const int updates = RecorderOf("Music").updates;
  j.Take();

  e.scenes.LoadScene("Level");
  e.Frame(kFrame);
  const Lines lines = j.Take();
  for (const std::string& line : lines) {
    // Any other music line would mean the survivor was disabled, destroyed or built again on the
    // way.
    EXPECT_FALSE(line.starts_with("music.") && line != "music.Update") << line;
    EXPECT_FALSE(line.starts_with("track.")) << line;
  }
  // Shows the load really tore the old scene down, so the missing music lines mean something.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "menu.Destroyed"), lines.end());
  // Comparing pointers, not just names, rules out a fresh object under the same name.
  EXPECT_EQ(e.Find("Music"), music);
  EXPECT_EQ(e.Find("Track"), track);
  EXPECT_EQ(e.Find("MenuRoot"), nullptr);
  EXPECT_TRUE(track->ActiveInHierarchy());

  e.Frame(kFrame);
  // One update in the frame that ends with the load and one in the frame after: a count of 1
  // before must be 3 now.
  EXPECT_EQ(RecorderOf("Music").updates, updates + 2);
  EXPECT_EQ(j.Take(), (Lines{"level.Started", "music.Update", "level.Update"}));
}

TEST_F(SceneTest, ASingletonHandsOverToTheReloadedScenesCopy) {
  e.LoadSceneNow("Level");
  // Loading alone does not run Started(), so the pointer is claimed only in this frame.
  e.Frame(kFrame);
  ASSERT_NE(Singleton::instance, nullptr);
  ASSERT_EQ(Singleton::instance, e.Find("Boss")->GetComponent<Singleton>());

  e.scenes.LoadScene("Level");
  // The first frame ends with the reload, which destroys the old copy; the second starts the new
  // one, taking the count from 1 to 2.
  Frames(e, 2);
  EXPECT_EQ(Singleton::starts, 2);
  ASSERT_NE(e.Find("Boss"), nullptr);
  EXPECT_NE(Singleton::instance, nullptr);
  EXPECT_EQ(Singleton::instance, e.Find("Boss")->GetComponent<Singleton>());
  EXPECT_EQ(e.FindAll("Boss").size(), 1u);
}

// The lambdas capture nothing, so they convert to plain function pointers, and the scene manager
// is passed in. Each case uses one LoadScene overload.
struct UnknownCase {
  const char* name;
  void (*load)(engine::SceneManager&);
  const char* logged;
};

TEST_F(SceneTest, LoadingAnUnknownSceneIsLoggedAndIgnored) {
  const std::vector<UnknownCase> cases = {
      {"by name", [](engine::SceneManager& s) { s.LoadScene("Nowhere"); }, "Nowhere"},
      {"by build index", [](engine::SceneManager& s) { s.LoadScene(7); }, "build index 7"},
  };
  e.LoadSceneNow("Menu");
  GameObject* root = e.Find("MenuRoot");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    j.Take();
    c.load(e.scenes);
    // Checked before the frame runs: the refusal is logged by the call itself, not at the frame's
    // end.
    EXPECT_TRUE(log.Contains(c.logged));
    e.Frame(kFrame);
    EXPECT_EQ(e.scenes.ActiveName(), "Menu");
    // Only the first Menu load counts. Both cases share this engine, so a load slipping through in
    // the first would also show in the second.
    EXPECT_EQ(e.scenes.LoadCount(), 1);
    EXPECT_EQ(e.Find("MenuRoot"), root);
    for (const std::string& line : j.lines) EXPECT_EQ(line.find("Destroyed"), std::string::npos) << line;
  }
}

TEST_F(SceneTest, ABuilderMayHangNewObjectsUnderASurvivor) {
  e.scenes.Register("Extra", 2, [this](Engine& en) {
    GameObject* music = en.Find("Music");
    // A failed assert leaves only the builder, not the test; the extra lines would then be missing
    // below.
    ASSERT_NE(music, nullptr);
    Record(en.CreateObject("ExtraTrack", music), "extra", j, true);
  });
  e.LoadSceneNow("Menu");
  e.DontDestroyOnLoad(*e.Find("Music"));
  e.Frame(kFrame);
  j.Take();

  e.scenes.LoadScene("Extra");
  e.Frame(kFrame);
  Lines lines = j.Take();
  // Searched for rather than compared as a whole list, since the surviving Music writes its own
  // lines in between.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "extra.Created"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "extra.Enabled"), lines.end());
  e.Frame(kFrame);
  lines = j.Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "extra.Started"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "extra.Update"), lines.end());
}

// Spawns debris as it goes, as an effect or a lazily made manager would.
class Spawner : public engine::ComponentOf<Spawner> {
 public:
  // Debris carries no Spawner, so the spawning ends after one round. With eight spawners, 8 * 50 =
  // 400 objects appear in the middle of the unload, so the teardown has to cope with the set of
  // objects growing while it works.
  void Destroyed() override {
    for (int i = 0; i < 50; ++i) engine().CreateObject("Debris");
  }
};

TEST_F(SceneTest, DestroyedHooksMayCreateObjectsWhileASceneUnloads) {
  e.scenes.Register("Spawners", 3, [](Engine& en) {
    for (int i = 0; i < 8; ++i) en.CreateObject("Spawner").AddComponent<Spawner>();
  });
  e.LoadSceneNow("Spawners");
  e.Frame(kFrame);
  // Queued, so the spawners are destroyed inside the next Frame(), and their debris must be gone
  // by the time it returns.
  e.scenes.LoadScene("Level");
  e.Frame(kFrame);
  EXPECT_EQ(e.scenes.ActiveName(), "Level");
  EXPECT_TRUE(e.FindAll("Spawner").empty());
  EXPECT_TRUE(e.FindAll("Debris").empty()) << "the new scene starts without the old one's leftovers";
  EXPECT_NE(e.Find("LevelRoot"), nullptr);
}

}  // namespace
