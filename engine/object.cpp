// GameObject: hierarchy, activity and transform.
#include "engine/object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics_world.h"

namespace engine {

// Keeps an object's place in the tree, its activity and its cached world pose in step. Changes of
// parent or of the active flag compare ActiveInHierarchy before and after, and report to the
// engine only when the answer flipped. Pose changes mark the subtree stale, and the next WorldPose
// call rebuilds what it needs.
void GameObject::SetParent(GameObject* newParent) {
  if (newParent == parent || newParent == this) return;
  for (GameObject* p = newParent; p; p = p->parent)
    if (p == this) {
      LogError("object", name, "cannot become a child of its own descendant");
      return;
    }
  const bool wasActive = ActiveInHierarchy();
  GameObject* const oldParent = parent;
  if (parent) std::erase(parent->children, this);
  parent = newParent;
  if (parent) parent->children.push_back(this);
  owner->ParentChanged(*this, oldParent);
  PoseChanged();
  // Must come before the second activity check, since joining a template makes the object
  // inactive. A new root keeps its own flag.
  prefab = parent ? parent->prefab : prefab;
  const bool nowActive = ActiveInHierarchy();
  if (wasActive != nowActive) owner->ActiveChanged(*this, nowActive);
}

GameObject* GameObject::FindChild(std::string_view childName) const {
  for (GameObject* child : children) {
    if (child->name == childName) return child;
    if (GameObject* found = child->FindChild(childName)) return found;
  }
  return nullptr;
}

bool GameObject::ActiveInHierarchy() const {
  if (prefab || destroyed) return false;
  for (const GameObject* o = this; o; o = o->parent)
    if (!o->activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (value == activeSelf || destroyed) return;
  const bool wasActive = ActiveInHierarchy();
  activeSelf = value;
  const bool nowActive = ActiveInHierarchy();
  if (wasActive != nowActive) owner->ActiveChanged(*this, nowActive);
}

[[gnu::hot]] void GameObject::MarkSubtreeStale() {
  worldStale = true;
  if (staticColliders) owner->physics().StaticMoved();
  for (GameObject* child : children)
    if (!child->worldStale) child->MarkSubtreeStale();
}

[[gnu::hot]] void GameObject::RefreshWorldPose() const {
  // Asking the parent for its WorldPose refreshes stale ancestors first.
  world = parent ? parent->WorldPose() * local : local;
  worldStale = false;
}

[[gnu::hot]] void GameObject::SetWorldPose(const Pose& pose) {
  // Undoes the parent's pose: under an unrotated parent at x = 10, world x = 12 is stored as local
  // x = 2.
  local = parent ? parent->WorldPose().Inverse() * pose : pose;
  PoseChanged();
}

void GameObject::SetPosition(const glm::vec3& p) {
  Pose w = WorldPose();
  w.position = p;
  SetWorldPose(w);
}

void GameObject::SetRotation(const glm::quat& r) {
  Pose w = WorldPose();
  w.rotation = r;
  SetWorldPose(w);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  // The owner is set before the engine hears of the component, as hooks may run then.
  component->owner = this;
  components.push_back(std::move(component));
  // Uses components.back() because the parameter is empty after the move.
  owner->ComponentAdded(*components.back());
}

}  // namespace engine
