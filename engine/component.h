// Component: behaviour attached to a GameObject. Game classes derive from
// ComponentOf<Self> (which gives them copying for object templates) and
// override the hooks they need; the lifecycle order is written down in
// engine/object.h. Fields that a scene sets are plain public members.
// Depends on engine/routine and engine/scheduler.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "engine/routine.h"
#include "engine/scheduler.h"

namespace engine {

class Engine;
class GameObject;
class Collider;
struct Collision;

// Old-to-new pointers of an object copy, for fixing references that point
// inside the copied hierarchy (a truck's cargo objects, say).
class CloneMap {
 public:
  template <class T>
  void Fix(T*& pointer) const {
    if (!pointer) return;
    auto it = map.find(pointer);
    if (it != map.end()) pointer = static_cast<T*>(it->second);
  }
  std::unordered_map<const void*, void*> map;
};

// Run-time state a template copy must not share: a copy starts empty.
template <class T>
struct Fresh {
  T value{};
  Fresh() = default;
  Fresh(const Fresh&) {}
  Fresh& operator=(const Fresh&) { return *this; }
  Fresh& operator=(T v) {
    value = std::move(v);
    return *this;
  }
  operator const T&() const { return value; }
  T& operator*() { return value; }
  T* operator->() { return &value; }
};

class Component {
 public:
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner; }
  Engine& engine() const;

  bool enabled() const { return isEnabled; }
  void SetEnabled(bool value);
  bool IsActiveAndEnabled() const;
  // Creation order: every walk and event delivery follows it.
  uint64_t CreationOrder() const { return order; }

  // Hooks, in the order the engine calls them (see engine/object.h).
  virtual void Created() {}
  virtual void Enabled() {}
  virtual void Disabled() {}
  virtual void Started() {}
  virtual void Update(float /*deltaTime*/) {}
  virtual void FixedUpdate(float /*step*/) {}
  virtual void TriggerEnter(Collider& /*other*/) {}
  virtual void TriggerStay(Collider& /*other*/) {}
  virtual void TriggerExit(Collider& /*other*/) {}
  virtual void CollisionEnter(const Collision& /*collision*/) {}
  virtual void AppPaused(bool /*paused*/) {}
  virtual void Destroyed() {}

  // Routines run until done or until this object is deactivated or destroyed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Scheduled calls (game time); they stop when the component is destroyed.
  void Invoke(std::function<void()> call, double delay);
  void InvokeRepeating(std::function<void()> call, double delay, double period);
  void CancelInvoke();

  // The per-frame hooks this class overrides, so the frame walks skip the
  // components that have nothing to do in them.
  enum Hook : unsigned { kUpdateHook = 1, kFixedUpdateHook = 2 };
  virtual unsigned FrameHooks() const { return kUpdateHook | kFixedUpdateHook; }

  // What the runtime reads of this component when it draws, so the engine
  // keeps the lists its walks start from (Engine::DrawnRoots and
  // Engine::Canvases) and they pass over what draws nothing: a part of the
  // 3D world (a shape, model, terrain, particles, body, group or the
  // camera), or what makes a root a canvas of the UI (a rect or a drawer).
  enum DrawKind : unsigned { kWorldPart = 1, kCanvasPart = 2 };
  virtual unsigned DrawKinds() const { return 0; }

  // Copying for templates; CloneMap fixes pointers into the copied hierarchy.
  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual void RemapReferences(const CloneMap& /*map*/) {}

 protected:
  Component() = default;
  // A copy carries the settings, never the attachment or the lifecycle state.
  Component(const Component& other) : isEnabled(other.isEnabled) {}
  Component& operator=(const Component&) = delete;

  // For a service that lasts the whole game, from Created: the first one becomes
  // `instance` and its object outlives scene loads; a later copy (its scene built
  // again) removes its object at once. True for the one that stays.
  template <class T>
  bool KeepOnlyOne(T*& instance) {
    if (!StayUnless(instance && instance != this)) return false;
    instance = static_cast<T*>(this);
    return true;
  }

 private:
  bool StayUnless(bool another);  // see KeepOnlyOne

  friend class Engine;
  friend class GameObject;
  GameObject* owner = nullptr;
  uint64_t order = 0;        // creation order: the stable order of every walk
  bool isEnabled = true;
  bool created = false;      // Created() has run
  bool started = false;      // Started() has run
  bool live = false;         // Enabled() has run and Disabled() not since
  bool destroyed = false;
  bool walked = false;       // on the engine's walk lists
};

template <class Self, class Base = Component>
class ComponentOf : public Base {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
  unsigned FrameHooks() const override {
    // A hook this class (or a base between it and Component) overrides has a
    // member pointer of that class's type, not Component's.
    unsigned hooks = 0;
    if constexpr (!std::is_same_v<decltype(&Self::Update), void (Component::*)(float)>) hooks |= Component::kUpdateHook;
    if constexpr (!std::is_same_v<decltype(&Self::FixedUpdate), void (Component::*)(float)>)
      hooks |= Component::kFixedUpdateHook;
    return hooks;
  }
};

}  // namespace engine
