// The lists the runtime's walks start from (Engine::DrawnRoots, Canvases,
// GameObject::DrawsBelow), against a walk of every object after each step
// of a scene's life: deactivating a parent, disabling a part, reparenting
// in and out of the roots, copying a template, destroying at once and at
// the end of the frame, loading another scene. The pruned walk the renderer
// makes must meet the same live parts, in the same order, as a full walk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/particle_system.h"
#include "engine/render_group.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "engine_test_util.h"

namespace {

using engine::Component;
using engine::Engine;
using engine::GameObject;

bool HasWorldPart(const GameObject& o) {
  for (const auto& c : o.Components())
    if (c->DrawKinds() & Component::kWorldPart) return true;
  return false;
}

bool WorldPartBelow(const GameObject& o) {
  if (HasWorldPart(o)) return true;
  for (const GameObject* child : o.Children())
    if (WorldPartBelow(*child)) return true;
  return false;
}

// Every scene object, parents before children.
void Everything(GameObject& o, std::vector<GameObject*>& out) {
  out.push_back(&o);
  for (GameObject* child : o.Children()) Everything(*child, out);
}

// The live world parts a walk from `roots` meets, in its order: the
// renderer's rule (the object and all its parents active, the part
// enabled), going into a child only where `pruned` lets it.
void Meet(GameObject& o, bool pruned, std::vector<std::string>& out) {
  if (!o.ActiveSelf()) return;
  for (const auto& c : o.Components())
    if (c->enabled() && (c->DrawKinds() & Component::kWorldPart)) out.push_back(o.name);
  for (GameObject* child : o.Children())
    if (!pruned || child->DrawsBelow()) Meet(*child, pruned, out);
}

std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
  std::vector<std::string> out;
  for (const GameObject* o : objects) out.push_back(o->name);
  return out;
}

// The lists as a full walk finds them, beside the engine's.
void ExpectListsMatchAFullWalk(Engine& e, const std::string& step) {
  SCOPED_TRACE(step);
  std::vector<GameObject*> drawn, canvases, all;
  for (GameObject* root : e.Roots()) {
    if (WorldPartBelow(*root)) drawn.push_back(root);
    // The old rule of the UI walk: a root holding a rect or something that describes what it draws.
    if (root->GetComponent<engine::UIRect>() || root->GetComponent<engine::UIDrawer>()) canvases.push_back(root);
    Everything(*root, all);
  }
  EXPECT_EQ(Names(e.DrawnRoots()), Names(drawn));
  EXPECT_EQ(Names(e.Canvases()), Names(canvases));
  for (const GameObject* o : all) EXPECT_EQ(o->DrawsBelow(), WorldPartBelow(*o)) << o->name;
  std::vector<std::string> full, pruned;
  for (GameObject* root : e.Roots()) Meet(*root, false, full);
  for (GameObject* root : e.DrawnRoots()) Meet(*root, true, pruned);
  EXPECT_EQ(pruned, full);
}

TEST(DrawingLists, EachKindOfComponentCountsForTheListItBelongsTo) {
  struct Case {
    std::string kind;
    std::function<Component&(GameObject&)> add;
    unsigned kinds;
  };
  const std::vector<Case> cases = {
      {"MeshRenderer", [](GameObject& o) -> Component& { return o.AddComponent<engine::MeshRenderer>(); }, Component::kWorldPart},
      {"ModelRenderer", [](GameObject& o) -> Component& { return o.AddComponent<engine::ModelRenderer>(); }, Component::kWorldPart},
      {"RenderGroup", [](GameObject& o) -> Component& { return o.AddComponent<engine::RenderGroup>(); }, Component::kWorldPart},
      {"Camera", [](GameObject& o) -> Component& { return o.AddComponent<engine::Camera>(); }, Component::kWorldPart},
      {"Terrain", [](GameObject& o) -> Component& { return o.AddComponent<engine::Terrain>(); }, Component::kWorldPart},
      {"RigidBody", [](GameObject& o) -> Component& { return o.AddComponent<engine::RigidBody>(); }, Component::kWorldPart},
      {"ParticleSystem", [](GameObject& o) -> Component& { return o.AddComponent<engine::ParticleSystem>(); },
       Component::kWorldPart | Component::kCanvasPart},
      {"UIRect", [](GameObject& o) -> Component& { return o.AddComponent<engine::UIRect>(); }, Component::kCanvasPart},
      {"UIText", [](GameObject& o) -> Component& { return o.AddComponent<engine::UIText>(); }, 0u},
      {"BoxCollider", [](GameObject& o) -> Component& { return o.AddComponent<engine::BoxCollider>(); }, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Engine e;
    GameObject& root = e.CreateObject("root");
    GameObject& child = e.CreateObject("child", &root);
    EXPECT_EQ(c.add(child).DrawKinds(), c.kinds);
    EXPECT_EQ(root.DrawsBelow(), (c.kinds & Component::kWorldPart) != 0);
    EXPECT_EQ(e.DrawnRoots().size(), (c.kinds & Component::kWorldPart) ? 1u : 0u);
    EXPECT_TRUE(e.Canvases().empty()) << "only a root is a canvas";
    c.add(root);
    EXPECT_EQ(e.Canvases().size(), (c.kinds & Component::kCanvasPart) ? 1u : 0u);
    ExpectListsMatchAFullWalk(e, "added");
  }
}

TEST(DrawingLists, FollowTheSceneThroughActivationReparentingCopiesAndDestruction) {
  Engine e;
  GameObject* world = nullptr;
  GameObject* forest = nullptr;
  GameObject* triggers = nullptr;
  GameObject* empty = nullptr;
  GameObject* hud = nullptr;
  GameObject* truck = nullptr;
  e.scenes.Register("Level", 0, [&](Engine& en) {
    world = &en.CreateObject("World");
    forest = &en.CreateObject("Forest", world);
    forest->AddComponent<engine::RenderGroup>();
    for (const char* name : {"Tree1", "Tree2", "Tree3"}) {
      GameObject& tree = en.CreateObject(name, forest);
      tree.AddComponent<engine::BoxCollider>();
      tree.AddComponent<engine::MeshRenderer>();
    }
    triggers = &en.CreateObject("Triggers", world);
    en.CreateObject("Trigger", triggers).AddComponent<engine::BoxCollider>().isTrigger = true;
    empty = &en.CreateObject("Empty");
    en.CreateObject("Spawn", empty);
    hud = &en.CreateObject("HUD");
    hud->AddComponent<engine::UIRect>();
    en.CreateObject("Label", hud).AddComponent<engine::UIText>();
    en.CreateObject("Rain").AddComponent<engine::ParticleSystem>();
    en.CreateObject("Eye").AddComponent<engine::Camera>();
    GameObject& hidden = en.CreateObject("Hidden");
    hidden.AddComponent<engine::MeshRenderer>();
    hidden.SetActive(false);
    // Made last, hung under the first root: the walks still meet it in the tree's order.
    en.CreateObject("Beacon", world).AddComponent<engine::MeshRenderer>().glow = true;
  });
  e.LoadSceneNow("Level");
  enginetest::Frames(e, 1);
  // Made after the load, which frees the templates of the scene before it.
  GameObject& prefab = e.CreatePrefab("TruckTemplate");
  prefab.AddComponent<engine::RigidBody>();
  e.CreateObject("Body", &prefab).AddComponent<engine::ModelRenderer>();
  e.CreateObject("Menu", &prefab).AddComponent<engine::UIRect>();
  ExpectListsMatchAFullWalk(e, "built");
  EXPECT_EQ(Names(e.DrawnRoots()), (std::vector<std::string>{"World", "Rain", "Eye", "Hidden"}));
  EXPECT_EQ(Names(e.Canvases()), (std::vector<std::string>{"HUD", "Rain"}));

  struct Step {
    std::string name;
    std::function<void()> act;
  };
  GameObject* tree2 = forest->FindChild("Tree2");
  const std::vector<Step> steps = {
      {"a parent deactivated", [&] { forest->SetActive(false); }},
      {"a part disabled", [&] { world->FindChild("Beacon")->GetComponent<engine::MeshRenderer>()->SetEnabled(false); }},
      {"the parent active again", [&] { forest->SetActive(true); }},
      {"a tree moved into an empty branch", [&] { tree2->SetParent(empty->FindChild("Spawn")); }},
      {"a tree made a root", [&] { forest->FindChild("Tree3")->SetParent(nullptr); }},
      {"a drawn root hung under another", [&] { e.Find("Rain")->SetParent(triggers); }},
      {"a canvas hung under the world", [&] { hud->SetParent(world); }},
      {"the canvas a root again", [&] { hud->SetParent(nullptr); }},
      {"a part added at run time", [&] { e.CreateObject("Lamp", triggers).AddComponent<engine::MeshRenderer>(); }},
      {"a rect added to a root", [&] { e.Find("Eye")->AddComponent<engine::UIRect>(); }},
      {"a template copied as a root", [&] { truck = &e.Instantiate(prefab); }},
      {"a template copied under a branch", [&] { e.Instantiate(prefab, empty); }},
      {"the only part of a branch destroyed at once", [&] { e.DestroyImmediate(*tree2); }},
      {"a copy destroyed at the frame's end",
       [&] {
         e.Destroy(*truck);
         enginetest::Frames(e, 1);
       }},
      {"a branch holding parts destroyed", [&] { e.DestroyImmediate(*forest); }},
      {"a drawn root destroyed", [&] { e.DestroyImmediate(*e.Find("Eye")); }},
      {"an inactive root reparented", [&] { e.Find("Hidden")->SetParent(empty); }},
      {"a root kept over scene loads",
       [&] {
         e.DontDestroyOnLoad(*empty);
         e.LoadSceneNow("Level");
         enginetest::Frames(e, 1);
       }},
  };
  for (const Step& step : steps) {
    step.act();
    enginetest::Frames(e, 1);
    ExpectListsMatchAFullWalk(e, step.name);
  }
  // The kept root first, by creation, then the new scene's; the old scene's roots went with it.
  EXPECT_EQ(Names(e.DrawnRoots()), (std::vector<std::string>{"Empty", "World", "Rain", "Eye", "Hidden"}));
  EXPECT_EQ(Names(e.Canvases()), (std::vector<std::string>{"HUD", "Rain"}));
}

}  // namespace
