// Engine: owns the objects, the clock, the scheduler, the scenes, physics,
// the settings store and the platform services, and runs the frame loop.
// Runtimes (desktop window or headless script) create one Engine, register
// the scenes and call Frame() once per frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock.h"
#include "engine/game_time.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/web.h"

namespace engine {

class SettingsStore;
class PhysicsWorld;

struct EngineConfig {
  std::optional<std::filesystem::path> dataDir;  // none: the store lives in memory
  uint64_t seed = 0;
  double fixedStep = 1.0 / 60.0;
};

class Engine {
 public:
  explicit Engine(const EngineConfig& config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  GameTime time;
  Clock clock;  // wall clock, Unix seconds (daily rewards, rating prompt)
  Scheduler scheduler;
  SceneManager scenes;
  Platform platform;
  Input input;
  WebService web;
  std::mt19937 random;
  bool audioPaused = false;  // the engine's global audio pause
  glm::vec2 uiCanvas{1280.0f, 720.0f};  // the UI canvas in reference pixels; the window runtime shapes it (ui_layout.h)
  // Something over the whole game (a full-screen ad) that holds it still
  // while up, as a phone app is held: the runtimes then run frames of no
  // game time, give the real time to `advance` and every press let go (at
  // a point in reference pixels) to `press`, none to the game's buttons;
  // while it is not up, `press` still sees every press let go (a banner's
  // click), beside the game's buttons.
  // Set by what shows it; unset, nothing ever covers the game.
  struct Cover {
    std::function<bool()> up;
    std::function<void(double realSeconds)> advance;
    std::function<void(glm::vec2 point)> press;
    bool Up() const { return up && up(); }
  } cover;
  // Strips of the canvas, in reference pixels at its top and bottom, that
  // the UI keeps clear of (a banner ad's, while one is shown).
  float uiTopFree = 0.0f, uiBottomFree = 0.0f;

  SettingsStore& store() { return *settings; }
  PhysicsWorld& physics() { return *physicsWorld; }

  // A whole number from min to max, both included.
  int RandomRange(int minInclusive, int maxInclusive);

  // Objects.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // A template: never active, never simulated; copied with Instantiate().
  GameObject& CreatePrefab(std::string name);
  GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
  void Destroy(GameObject& object);           // at the end of the frame
  void DestroyImmediate(GameObject& object);  // now
  void DontDestroyOnLoad(GameObject& object);  // its root survives scene loads

  // The first live scene object with this name (inactive ones included).
  GameObject* Find(std::string_view name) const;
  std::vector<GameObject*> FindAll(std::string_view name) const;
  // Roots in creation order; children follow in draw order (later on top).
  std::vector<GameObject*> Roots() const;
  // The roots the runtime's walks start from, in creation order: those with
  // parts of the 3D world on them or under them, and the canvases (roots
  // holding a UI rect or drawer). Kept as components are added and objects
  // move or go; templates and destroyed objects are left out. Whether an
  // object is active or a component enabled is not theirs to follow: the
  // walks look at that as they go, as they always have.
  const std::vector<GameObject*>& DrawnRoots() const { return drawnRoots; }
  const std::vector<GameObject*>& Canvases() const { return canvases; }
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> out;
    for (const auto& o : objects)
      if (!o->destroyed && !o->prefab)
        for (const auto& c : o->components)
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }

  // Components of a kind that list themselves while live, so a runtime
  // walks a handful of them each frame instead of every object.
  void Enlist(Component& c) { enlisted.push_back(&c); }
  void Delist(Component& c) { std::erase(enlisted, &c); }
  template <class T>
  std::vector<T*> Enlisted() const {
    std::vector<T*> out;
    for (Component* c : enlisted)
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }

  // Runs one frame of `realDelta` seconds of real time.
  void Frame(double realDelta);
  // Loads a scene at once (start-up and tests); during a frame, use scenes.LoadScene.
  void LoadSceneNow(std::string_view name);
  // Builds objects the way a scene builder does (fields set before any
  // hook runs, then woken together) without unloading anything: start-up
  // uses it for the long-lived services when no scene holds them yet.
  void BuildNow(const std::function<void(Engine&)>& builder);
  // The app went to the background or came back.
  void SetAppPaused(bool paused);

  // Used by the object and component classes.
  void ComponentAdded(Component& c);
  void ComponentEnabledChanged(Component& c);
  void ActiveChanged(GameObject& object, bool nowActive);
  void ParentChanged(GameObject& object, GameObject* oldParent);  // keeps the roots' lists
  void ForEachLiveComponent(GameObject& object, const std::function<void(Component&)>& fn);
  int ObjectCount() const;

 private:
  void Activate(GameObject& object);
  void Deactivate(GameObject& object);
  void Wake(Component& c);
  // The drawing lists: a component joined its object; world parts counted
  // on `from` and up its parents; `object` in or out of a list of roots.
  void NoteDrawing(Component& c);
  void CountDrawn(GameObject* from, int delta);
  void KeepListed(std::vector<GameObject*>& list, GameObject& object, bool listed);
  void RunPendingStarts();
  // The walk lists: every live component, and those of them with an
  // Update or FixedUpdate hook, each in creation order.
  enum WalkListIndex { kAllLive, kUpdaters, kFixedUpdaters, kWalkLists };
  void SyncWalkLists();
  template <class Fn>
  void Walk(WalkListIndex list, Fn&& fn);
  void EndOfFrame();
  void ProcessSceneLoad();
  void BuildScene(size_t entry);
  void RunBuilder(const std::function<void(Engine&)>& builder);
  void FreeDestroyed();
  GameObject& NewObject(std::string name, GameObject* parent);
  GameObject& CopyTree(const GameObject& from, GameObject* parent, CloneMap& map, std::vector<Component*>& copies);

  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<PhysicsWorld> physicsWorld;
  std::vector<std::unique_ptr<GameObject>> objects;
  // The objects without a parent, in creation order (destroyed ones until they are
  // freed), so Roots() need not look at every object each frame.
  std::vector<GameObject*> roots;
  std::vector<GameObject*> drawnRoots, canvases;  // see DrawnRoots()
  std::vector<Component*> walkLists[kWalkLists];
  std::vector<Component*> joining;    // went live since the lists were synced
  std::vector<Component*> pendingStarts;
  std::vector<GameObject*> pendingDestroy;
  std::vector<Component*> enlisted;
  uint64_t nextOrder = 1;
  double physicsAccumulator = 0.0;
  bool anyLeft = false;  // a listed component stopped being live
  bool building = false;
  bool anyDestroyed = false;
};

}  // namespace engine
