// GameObject: a named, tagged node of a scene with a transform, children
// and components. The engine owns every object; game code holds plain
// pointers, valid for as long as the object's scene lives.
//
// Lifecycle order (the one place it is written down):
//  - Building a scene: the builder creates objects and sets component
//    fields; no hook runs while it builds. Afterwards, for every active
//    object in creation order, parent before children, each component in
//    the order it was added gets Created() (once) and, when enabled,
//    Enabled().
//  - At run time, adding a component to an active object, copying a
//    template (Instantiate) or activating an object runs the same two hooks
//    for the components that became active, parent before children.
//  - Started() runs once per component before its first frame step: at the
//    start of the next frame, or in the same pass when a Started() hook
//    activates more components.
//  - Deactivating an object runs Disabled() on its live components and
//    stops every routine of the components below it.
//  - Destroy() takes effect at the end of the frame; DestroyImmediate() at
//    once. Both run Disabled() and then Destroyed(), children before their
//    parent, stop routines and scheduled calls, and detach the object. The
//    memory is freed at the end of the frame, so a walk in progress never
//    touches freed objects.
//  - A frame: pending Started() hooks; fixed physics steps (FixedUpdate on
//    every live component, one Bullet step, then trigger and collision
//    events); Update(); routines and scheduled calls; end of frame
//    (deferred destroys, then a requested scene load). docs/frame-order.md
//    has the detail.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"

namespace engine {

class Engine;

class GameObject {
 public:
  std::string name;
  std::string tag = "Untagged";
  glm::vec3 localScale{1.0f};  // drawing only

  Engine& engine() const { return *owner; }

  // Hierarchy. The local pose is kept when the parent changes.
  GameObject* Parent() const { return parent; }
  const std::vector<GameObject*>& Children() const { return children; }
  void SetParent(GameObject* newParent);
  GameObject* FindChild(std::string_view childName) const;  // depth first, includes inactive

  // Activity: an object is active in the hierarchy when it and all its
  // parents are active. Templates (prefabs) are never active.
  bool ActiveSelf() const { return activeSelf; }
  bool ActiveInHierarchy() const;
  void SetActive(bool value);
  bool IsPrefab() const { return prefab; }
  bool IsDestroyed() const { return destroyed; }

  // Transform.
  const Pose& LocalPose() const { return local; }
  void SetLocalPose(const Pose& pose) {
    local = pose;
    PoseChanged();
  }
  void SetLocalPosition(const glm::vec3& p) {
    local.position = p;
    PoseChanged();
  }
  void SetLocalRotation(const glm::quat& r) {
    local.rotation = r;
    PoseChanged();
  }
  // Cached: worked out again only after this object or a parent moved.
  Pose WorldPose() const {
    if (worldStale) RefreshWorldPose();
    return world;
  }
  void SetWorldPose(const Pose& pose);
  glm::vec3 Position() const { return WorldPose().position; }
  glm::quat Rotation() const { return WorldPose().rotation; }
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& r);

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This object first, then its children depth first; inactive ones too.
  template <class T>
  T* GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : children)
      if (T* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) const {
    for (const auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (GameObject* child : children) child->GetComponentsInChildren(out);
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
  // Whether this object or anything under it holds parts of the 3D world
  // (Component::kWorldPart), active or not: the renderer's walk passes over
  // the branches that draw nothing.
  bool DrawsBelow() const { return drawnBelow > 0; }

 private:
  friend class Engine;
  friend class PhysicsWorld;
  explicit GameObject(Engine& e) : owner(&e) {}
  void Attach(std::unique_ptr<Component> component);
  // A clean pose has clean parents, so a stale object has stale children
  // all the way down: marking stops at the first one already stale.
  void PoseChanged() {
    if (!worldStale) MarkSubtreeStale();
  }
  void MarkSubtreeStale();
  void RefreshWorldPose() const;

  Engine* owner;
  GameObject* parent = nullptr;
  std::vector<GameObject*> children;
  std::vector<std::unique_ptr<Component>> components;
  Pose local;
  mutable Pose world;
  mutable bool worldStale = true;
  // Static colliders on this object: the physics world re-reads their poses
  // only in a step after one of them moved.
  uint16_t staticColliders = 0;
  uint32_t drawnBelow = 0;   // world parts on it and below it (kept by the engine)
  bool canvasPart = false;  // holds a Component::kCanvasPart: a canvas when it is a root
  uint64_t order = 0;
  bool activeSelf = true;
  bool prefab = false;
  bool destroyed = false;
  bool survivesSceneChange = false;
};

}  // namespace engine
