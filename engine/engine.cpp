// Engine: object lifecycle and the frame loop. The order of hooks is
// written down in engine/object.h and docs/frame-order.md.
#include "engine/engine.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/log.h"
#include "engine/physics_world.h"
#include "engine/settings_store.h"

namespace engine {
namespace {
constexpr double kStepEpsilon = 1e-9;
}

Engine::Engine(const EngineConfig& config)
    : random(static_cast<std::mt19937::result_type>(config.seed)),
      settings(config.dataDir ? std::make_unique<SettingsStore>(*config.dataDir / "settings.db")
                              : std::make_unique<SettingsStore>()),
      physicsWorld(std::make_unique<PhysicsWorld>(*this)) {
  time.fixedStep = config.fixedStep;
}

Engine::~Engine() {
  // By index: a hook may create objects while everything goes.
  for (size_t i = 0; i < objects.size(); ++i)
    if (!objects[i]->destroyed && !objects[i]->parent) DestroyImmediate(*objects[i]);
  FreeDestroyed();
}

int Engine::RandomRange(int minInclusive, int maxInclusive) {
  if (maxInclusive < minInclusive) return minInclusive;
  // The generator's numbers are the same everywhere, but each C++ library
  // turns them into a range its own way (the desktop's and the web build's
  // drew different weather from one seed): the range is taken here, by
  // rejection, so a seed plays the same game on every platform.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxInclusive) - minInclusive) + 1;
  constexpr uint64_t kOutputs = uint64_t{1} << 32;  // a 32-bit generator's
  const uint64_t fair = kOutputs - kOutputs % span;  // outputs below it cover the span evenly
  uint64_t drawn;
  do drawn = static_cast<uint32_t>(random());
  while (drawn >= fair);
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(drawn % span));
}

GameObject& Engine::NewObject(std::string name, GameObject* parent) {
  auto object = std::unique_ptr<GameObject>(new GameObject(*this));
  object->name = std::move(name);
  object->order = nextOrder++;
  if (parent) {
    object->parent = parent;
    object->prefab = parent->prefab;
    parent->children.push_back(object.get());
  }
  if (!parent) roots.push_back(object.get());  // the newest: last in creation order
  objects.push_back(std::move(object));
  return *objects.back();
}

void Engine::ParentChanged(GameObject& object, GameObject* oldParent) {
  if (object.destroyed) return;
  if (const auto n = static_cast<int>(object.drawnBelow)) {
    CountDrawn(oldParent, -n);
    CountDrawn(object.parent, n);
  }
  KeepListed(drawnRoots, object, object.drawnBelow > 0);
  KeepListed(canvases, object, object.canvasPart);
  if ((oldParent == nullptr) == (object.parent == nullptr)) return;
  if (object.parent) {
    std::erase(roots, &object);
    return;
  }
  const auto at = std::lower_bound(roots.begin(), roots.end(), object.order,
                                   [](const GameObject* o, uint64_t order) { return o->order < order; });
  roots.insert(at, &object);
}

void Engine::NoteDrawing(Component& c) {
  GameObject& object = *c.owner;
  const unsigned kinds = c.DrawKinds();
  if (kinds & Component::kWorldPart) CountDrawn(&object, 1);
  if ((kinds & Component::kCanvasPart) && !object.canvasPart) {
    object.canvasPart = true;
    KeepListed(canvases, object, true);
  }
}

void Engine::CountDrawn(GameObject* from, int delta) {
  GameObject* top = nullptr;
  for (GameObject* o = from; o; o = o->parent) {
    o->drawnBelow = static_cast<uint32_t>(static_cast<int64_t>(o->drawnBelow) + delta);
    top = o;
  }
  if (top) KeepListed(drawnRoots, *top, top->drawnBelow > 0);
}

void Engine::KeepListed(std::vector<GameObject*>& list, GameObject& object, bool listed) {
  listed = listed && !object.parent && !object.prefab && !object.destroyed;
  const auto at = std::lower_bound(list.begin(), list.end(), object.order,
                                   [](const GameObject* o, uint64_t order) { return o->order < order; });
  const bool there = at != list.end() && *at == &object;
  if (listed && !there) list.insert(at, &object);
  if (!listed && there) list.erase(at);
}

GameObject& Engine::CreateObject(std::string name, GameObject* parent) { return NewObject(std::move(name), parent); }

GameObject& Engine::CreatePrefab(std::string name) {
  GameObject& o = NewObject(std::move(name), nullptr);
  o.prefab = true;
  return o;
}

GameObject& Engine::CopyTree(const GameObject& from, GameObject* parent, CloneMap& map,
                             std::vector<Component*>& copies) {
  GameObject& to = NewObject(from.name, parent);
  to.tag = from.tag;
  to.localScale = from.localScale;
  to.SetLocalPose(from.local);
  to.activeSelf = from.activeSelf;
  map.map[&from] = &to;
  for (const auto& c : from.components) {
    std::unique_ptr<Component> copy = c->Clone();
    copy->owner = &to;
    copy->order = nextOrder++;
    map.map[c.get()] = copy.get();
    copies.push_back(copy.get());
    to.components.push_back(std::move(copy));
    NoteDrawing(*to.components.back());
  }
  for (const GameObject* child : from.children) CopyTree(*child, &to, map, copies);
  return to;
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
  CloneMap map;
  std::vector<Component*> copies;
  // A copy of a template is a scene object: NewObject takes the flag from the new parent.
  GameObject& root = CopyTree(original, parent, map, copies);
  for (Component* c : copies) c->RemapReferences(map);
  if (!building && root.ActiveInHierarchy()) Activate(root);
  return root;
}

void Engine::Destroy(GameObject& object) {
  if (object.destroyed) return;
  if (std::find(pendingDestroy.begin(), pendingDestroy.end(), &object) == pendingDestroy.end())
    pendingDestroy.push_back(&object);
}

void Engine::DestroyImmediate(GameObject& object) {
  if (object.destroyed) return;
  const std::vector<GameObject*> kids = object.children;
  for (GameObject* child : kids) DestroyImmediate(*child);
  for (size_t i = 0; i < object.components.size(); ++i) {
    Component& c = *object.components[i];
    scheduler.StopRoutines(&c);
    scheduler.CancelCalls(&c);
    if (c.live) {
      c.live = false;
      c.Disabled();
    }
    if (c.created) c.Destroyed();
    c.destroyed = true;
    scheduler.StopRoutines(&c);  // a Destroyed() hook may have started one
    scheduler.CancelCalls(&c);
    web.CancelOwnedBy(&c);
  }
  object.destroyed = true;
  if (object.parent) {
    CountDrawn(object.parent, -static_cast<int>(object.drawnBelow));
    std::erase(object.parent->children, &object);
  }
  object.parent = nullptr;
  KeepListed(drawnRoots, object, false);
  KeepListed(canvases, object, false);
  anyDestroyed = true;
  anyLeft = true;
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->parent) root = root->parent;
  root->survivesSceneChange = true;
}

GameObject* Engine::Find(std::string_view name) const {
  for (const auto& o : objects)
    if (!o->destroyed && !o->prefab && o->name == name) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::FindAll(std::string_view name) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects)
    if (!o->destroyed && !o->prefab && o->name == name) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> out;
  for (GameObject* o : roots)
    if (!o->destroyed && !o->prefab) out.push_back(o);
  return out;
}

int Engine::ObjectCount() const {
  return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const auto& o) { return !o->destroyed; }));
}

void Engine::ComponentAdded(Component& c) {
  c.order = nextOrder++;
  NoteDrawing(c);
  if (!building && c.owner->ActiveInHierarchy()) Wake(c);
}

void Engine::ComponentEnabledChanged(Component& c) {
  if (building || c.destroyed || !c.owner->ActiveInHierarchy()) return;
  if (c.isEnabled) {
    Wake(c);
  } else if (c.live) {
    c.live = false;
    anyLeft = true;
    c.Disabled();
  }
}

void Engine::ActiveChanged(GameObject& object, bool nowActive) {
  if (building) return;
  if (nowActive)
    Activate(object);
  else
    Deactivate(object);
}

void Engine::Wake(Component& c) {
  if (!c.created) {
    c.created = true;
    c.Created();
  }
  if (c.isEnabled && !c.live && c.IsActiveAndEnabled()) {
    c.live = true;
    joining.push_back(&c);
    c.Enabled();
    if (!c.started) pendingStarts.push_back(&c);
  }
}

void Engine::Activate(GameObject& object) {
  for (size_t i = 0; i < object.components.size() && object.ActiveInHierarchy(); ++i) Wake(*object.components[i]);
  const std::vector<GameObject*> kids = object.children;
  for (GameObject* child : kids)
    if (child->ActiveInHierarchy()) Activate(*child);
}

void Engine::Deactivate(GameObject& object) {
  for (size_t i = 0; i < object.components.size(); ++i) {
    Component& c = *object.components[i];
    scheduler.StopRoutines(&c);
    if (c.live) {
      c.live = false;
      anyLeft = true;
      c.Disabled();
    }
  }
  const std::vector<GameObject*> kids = object.children;
  for (GameObject* child : kids) Deactivate(*child);
}

void Engine::ForEachLiveComponent(GameObject& object, const std::function<void(Component&)>& fn) {
  for (size_t i = 0; i < object.components.size(); ++i) {
    Component& c = *object.components[i];
    if (c.live && !c.destroyed) fn(c);
  }
}

[[gnu::hot]] void Engine::RunPendingStarts() {
  while (!pendingStarts.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts);
    std::sort(batch.begin(), batch.end(), [](Component* a, Component* b) { return a->order < b->order; });
    for (Component* c : batch) {
      if (c->destroyed || !c->live || c->started) continue;
      c->started = true;
      c->Started();
    }
  }
}

[[gnu::hot]] void Engine::SyncWalkLists() {
  // Kept in step with the changes instead of rebuilt from every object: a
  // scene holds thousands of objects, most of them without per-frame work.
  const auto gone = [](Component* c) { return !c->live || c->destroyed; };
  if (anyLeft) {
    for (auto& list : walkLists)
      for (Component* c : list)
        if (gone(c)) c->walked = false;
    for (auto& list : walkLists) std::erase_if(list, gone);
    anyLeft = false;
  }
  if (joining.empty()) return;
  std::vector<Component*> fresh;
  for (Component* c : joining)
    if (!gone(c) && !c->walked) {
      c->walked = true;
      fresh.push_back(c);
    }
  joining.clear();
  const auto byOrder = [](Component* a, Component* b) { return a->order < b->order; };
  std::sort(fresh.begin(), fresh.end(), byOrder);
  for (int i = 0; i < kWalkLists; ++i) {
    auto& list = walkLists[i];
    const auto before = static_cast<std::ptrdiff_t>(list.size());
    for (Component* c : fresh) {
      const unsigned hooks = c->FrameHooks();
      if (i == kAllLive || (i == kUpdaters && (hooks & Component::kUpdateHook)) ||
          (i == kFixedUpdaters && (hooks & Component::kFixedUpdateHook)))
        list.push_back(c);
    }
    std::inplace_merge(list.begin(), list.begin() + before, list.end(), byOrder);
  }
}

template <class Fn>
void Engine::Walk(WalkListIndex list, Fn&& fn) {
  SyncWalkLists();
  // No copy to walk over: the lists change only in SyncWalkLists and
  // FreeDestroyed, and neither runs while a hook does. A component that
  // goes live mid-walk waits in `joining` for the next walk; one that goes
  // away is passed over by its flags. By index, so that a walk started from
  // inside a hook (syncing the lists under this one) cannot run off the end.
  const std::vector<Component*>& over = walkLists[list];
  for (size_t i = 0; i < over.size(); ++i) {
    Component* c = over[i];
    if (c->live && c->started && !c->destroyed) fn(*c);
  }
}

[[gnu::hot]] void Engine::Frame(double realDelta) {
  ++time.frameCount;
  input.BeginFrame();
  const double dt = std::clamp(realDelta, 0.0, time.maxDelta);
  const double scaled = dt * time.timeScale;
  time.unscaledTime += dt;
  time.time += scaled;
  time.deltaTime = static_cast<float>(scaled);
  scheduler.SetClock(time.time, time.frameCount);
  web.Poll();  // completions wake their routines in this frame's scheduler tick

  RunPendingStarts();
  physicsAccumulator += scaled;
  const float step = static_cast<float>(time.fixedStep);
  while (physicsAccumulator + kStepEpsilon >= time.fixedStep) {
    physicsAccumulator -= time.fixedStep;
    Walk(kFixedUpdaters, [step](Component& c) { c.FixedUpdate(step); });
    physicsWorld->Step(time.fixedStep);
    RunPendingStarts();
  }
  const float delta = time.deltaTime;
  Walk(kUpdaters, [delta](Component& c) { c.Update(delta); });
  scheduler.Tick();
  EndOfFrame();
}

void Engine::SetAppPaused(bool paused) {
  Walk(kAllLive, [paused](Component& c) { c.AppPaused(paused); });
}

[[gnu::hot]] void Engine::EndOfFrame() {
  std::vector<GameObject*> doomed;
  doomed.swap(pendingDestroy);
  for (GameObject* o : doomed) DestroyImmediate(*o);
  ProcessSceneLoad();
  FreeDestroyed();
}

void Engine::LoadSceneNow(std::string_view name) {
  scenes.LoadScene(name);
  ProcessSceneLoad();
  FreeDestroyed();
}

void Engine::ProcessSceneLoad() {
  if (!scenes.pending) return;
  const size_t entry = *scenes.pending;
  scenes.pending.reset();
  BuildScene(entry);
}

void Engine::BuildScene(size_t entry) {
  // By index: Disabled() and Destroyed() hooks may create objects, which
  // moves the vector; those go with the old scene too.
  for (size_t i = 0; i < objects.size(); ++i) {
    GameObject& o = *objects[i];
    if (!o.destroyed && !o.parent && !o.survivesSceneChange) DestroyImmediate(o);
  }
  pendingDestroy.clear();
  FreeDestroyed();

  // Every scene starts at the normal pace, however the last one was left.
  time.timeScale = 1.0f;
  const auto& scene = scenes.entries[entry];
  scenes.activeName = scene.name;
  scenes.activeIndex = scene.buildIndex;
  ++scenes.loads;
  RunBuilder(scene.builder);
}

void Engine::BuildNow(const std::function<void(Engine&)>& builder) { RunBuilder(builder); }

void Engine::RunBuilder(const std::function<void(Engine&)>& builder) {
  const size_t first = objects.size();
  const uint64_t firstOrder = nextOrder;
  building = true;
  builder(*this);
  building = false;

  // The tops of what the builder made: its roots, and objects it hung
  // under one that survived the load.
  const size_t last = objects.size();
  std::vector<GameObject*> tops;
  for (size_t i = first; i < last; ++i)
    if (!objects[i]->parent || objects[i]->parent->order < firstOrder) tops.push_back(objects[i].get());
  for (GameObject* top : tops)
    if (top->ActiveInHierarchy()) Activate(*top);
}

[[gnu::hot]] void Engine::FreeDestroyed() {
  if (!anyDestroyed) return;
  anyDestroyed = false;
  std::erase_if(pendingStarts, [](Component* c) { return c->destroyed; });
  // Nothing listed may point at what is about to be freed.
  for (auto& list : walkLists) std::erase_if(list, [](Component* c) { return c->destroyed; });
  std::erase_if(joining, [](Component* c) { return c->destroyed; });
  std::erase_if(roots, [](const GameObject* o) { return o->destroyed; });
  std::erase_if(objects, [](const std::unique_ptr<GameObject>& o) { return o->destroyed; });
}

}  // namespace engine
