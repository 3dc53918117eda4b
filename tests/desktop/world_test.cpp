// The gameplay world: every level's route is drivable (flat at the spawn
// point, checkpoints and leave positions, nothing solid on the road), each
// checkpoint carries a beacon seen from afar, and the camera chases the
// truck, following a teleport at once.
#include <gtest/gtest.h>

#include <functional>

#include "core/settings_keys.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/mesh_renderer.h"
#include "engine/render_group.h"
#include "engine/settings_store.h"
#include "engine/terrain.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "scenes/level_file.h"
#include "scenes/scenes.h"
#include "vehicle/chase_camera.h"
#include "vehicle/vehicle_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class World : public ::testing::Test {
 protected:
  World() {
    engine::SetLogSink({});
    scenes::RegisterAll(e);
  }
  ~World() override { engine::SetLogSink(engine::StderrSink()); }
  gameplay::GameManager& Start(int level) {
    e.store().SetInt(core::keys::SelectedLevel, level);
    e.LoadSceneNow("Gameplay");
    e.Frame(kFrame);
    return *gameplay::GameManager::instance;
  }
  engine::Engine e;
};

glm::vec2 Flat(const glm::vec3& p) { return {p.x, p.z}; }

TEST_F(World, EveryRouteIsLevelAndClearWithABeaconAtEachCheckpoint) {
  for (int i = 0; i < 20; ++i) {
    gameplay::GameManager& gm = Start(i);
    ASSERT_EQ(gm.levels.size(), 20u);
    engine::GameObject& level = *gm.levels[static_cast<size_t>(i)];
    auto* manager = level.GetComponent<gameplay::LevelManager>();
    engine::Terrain* terrain = level.GetComponentInChildren<engine::Terrain>();
    ASSERT_NE(terrain, nullptr) << level.name;
    EXPECT_EQ(terrain->gameObject().tag, "Ground");
    ASSERT_EQ(terrain->heights.size(), static_cast<size_t>(terrain->resolution * terrain->resolution));
    ASSERT_TRUE(terrain->road);
    ASSERT_GE(terrain->road->Samples().size(), 2u);
    EXPECT_EQ(terrain->road, manager->road) << level.name << ": the terrain paints the level's own road";
    const std::vector<engine::Road::Sample>& samples = terrain->road->Samples();
    const glm::vec2 origin = Flat(terrain->gameObject().Position());

    // Where the truck is set down, the ground is level under it and all round it.
    std::vector<glm::vec3> mustBeLevel{manager->playerSpawnPoint->Position() - glm::vec3(0.0f, 1.5f, 0.0f)};
    for (engine::GameObject* cp : manager->checkpoints) {
      mustBeLevel.push_back(cp->Position());
      ASSERT_NE(cp->FindChild("leavePosition"), nullptr);
      ASSERT_NE(cp->FindChild("minimapItem"), nullptr);
      mustBeLevel.push_back(cp->FindChild("leavePosition")->Position() - glm::vec3(0.0f, 1.0f, 0.0f));
      std::vector<engine::MeshRenderer*> looks;
      cp->GetComponentsInChildren(looks);
      const bool beacon = std::any_of(looks.begin(), looks.end(), [](const engine::MeshRenderer* m) {
        return m->glow && m->shape == engine::MeshRenderer::Shape::Cylinder && m->size.x >= 40.0f;
      });
      EXPECT_TRUE(beacon) << level.name << " " << cp->name;
    }
    for (const glm::vec3& p : mustBeLevel)
      for (const glm::vec2& off : {glm::vec2(0, 0), glm::vec2(4, 0), glm::vec2(-4, 0), glm::vec2(0, 4), glm::vec2(0, -4)})
        EXPECT_NEAR(terrain->WorldHeightAt(p.x + off.x, p.z + off.y), p.y, 0.35f) << level.name << " at " << p.x << "," << p.z;

    // The road lies on the ground across its width, except on its bridges' decks (road points are 2 m apart).
    const auto& bridges = terrain->road->Bridges();
    const auto onBridge = [&](size_t k) {
      const float s = samples[k].s;
      return std::any_of(bridges.begin(), bridges.end(),
                         [&](const engine::Road::Span& b) { return s > b.from - 12.0f && s < b.to + 12.0f; });
    };
    for (size_t k = 1; k + 1 < samples.size(); ++k) {
      if (onBridge(k)) continue;
      const glm::vec2 along = glm::normalize(samples[k + 1].at - samples[k - 1].at);
      const glm::vec2 left{along.y, -along.x};
      for (const float across : {-0.45f, 0.0f, 0.45f}) {
        const glm::vec2 p = terrain->RoadPoint(samples[k]) + left * (across * terrain->road->Width());
        const float below = samples[k].height - terrain->HeightAt(p.x, p.y);
        EXPECT_LT(std::abs(below), 0.2f) << level.name << " road point " << k;
      }
    }

    // Everything in a render group lies inside its sphere, or it would vanish at the edge of the view.
    std::vector<engine::RenderGroup*> groups;
    level.GetComponentsInChildren(groups);
    EXPECT_FALSE(groups.empty()) << level.name;
    for (const engine::RenderGroup* group : groups) {
      const glm::vec3 centre = group->gameObject().WorldPose().Apply(group->center);
      std::vector<engine::MeshRenderer*> looks;
      group->gameObject().GetComponentsInChildren(looks);
      for (const engine::MeshRenderer* look : looks) {
        const engine::Pose pose = look->gameObject().WorldPose();
        const float reach = glm::distance(pose.Apply(look->center), centre) + 0.5f * glm::length(look->size);
        EXPECT_LE(reach, group->radius) << level.name << " " << group->gameObject().name;
      }
    }

    // Nothing solid stands on the road; barriers and rails keep past its edge.
    const float halfWidth = terrain->road->Width() * 0.5f;
    std::vector<engine::BoxCollider*> solids;
    level.GetComponentsInChildren(solids);
    for (const engine::BoxCollider* solid : solids) {
      if (solid->isTrigger) continue;
      const std::string& name = solid->gameObject().name;
      if (name.rfind("Bridge", 0) == 0) continue;  // the bridge is the road
      const glm::vec2 at = Flat(solid->gameObject().Position());
      const float margin = name == "Barrier" ? halfWidth + 0.5f : halfWidth + 1.5f;
      for (const engine::Road::Sample& q : samples)
        ASSERT_GT(glm::distance(at, origin + terrain->RoadPoint(q)), margin) << level.name << ": " << name << " on the road";
    }
  }
}

// The summit run's furniture: its bridge is a solid deck tagged as ground with a
// rail on each side, and barriers line the road's edge where the ground drops away.
TEST_F(World, BridgesAreSolidWithRailsAndBarriersLineTheEdge) {
  gameplay::GameManager& gm = Start(19);
  const scenes::LevelFile file = scenes::LoadLevel(19);
  ASSERT_FALSE(file.road->Bridges().empty());
  engine::GameObject* furniture = gm.levelClone->FindChild("RoadFurniture");
  ASSERT_NE(furniture, nullptr);
  const auto distanceFromRoad = [&](glm::vec2 p) {
    float best = 1e9f;
    for (const auto& q : file.road->Samples()) best = std::min(best, glm::distance(q.at, p));
    return best;
  };
  int decks = 0, barriers = 0, rails[2] = {0, 0};
  for (engine::GameObject* piece : furniture->Children()) {
    const glm::vec2 at = Flat(piece->Position());
    const bool solid = piece->GetComponent<engine::BoxCollider>() && !piece->GetComponent<engine::BoxCollider>()->isTrigger;
    if (piece->name == "BridgeDeck") {
      ++decks;
      EXPECT_TRUE(solid);
      EXPECT_EQ(piece->tag, "Ground");
      EXPECT_LT(distanceFromRoad(at), 0.5f);
    } else if (piece->name == "BridgeRail") {
      EXPECT_TRUE(solid);
      const auto near = file.road->Nearest(at, 10.0f);
      ASSERT_TRUE(near);
      const glm::vec2 left = [&] {
        const glm::vec2 d = file.road->Direction(file.road->Samples()[near->index].s);
        return glm::vec2(d.y, -d.x);
      }();
      ++rails[glm::dot(at - file.road->Samples()[near->index].at, left) > 0.0f ? 1 : 0];
      EXPECT_NEAR(near->distance, file.road->Bridges().front().width * 0.5f + 0.6f, 0.3f);
    } else if (piece->name == "Barrier") {
      ++barriers;
      EXPECT_TRUE(solid);
      const float d = distanceFromRoad(at);
      EXPECT_GT(d, file.roadWidth * 0.5f + 0.5f);
      EXPECT_LT(d, file.roadWidth * 0.5f + 2.5f);
    }
  }
  EXPECT_GE(decks * 6.0f, file.road->Bridges().front().to - file.road->Bridges().front().from);
  EXPECT_EQ(rails[0], rails[1]);
  EXPECT_GT(rails[0], 0);
  EXPECT_GT(barriers, 10);
}

// The renderer starts its walk from the roots the engine keeps and passes over
// branches with nothing of the world in them: on the real levels, those are
// exactly the branches a look at every object finds something in.
TEST_F(World, TheDrawnRootsAndBranchesAreWhatALookAtEveryObjectFinds) {
  const std::function<bool(const engine::GameObject&)> holdsPart = [&](const engine::GameObject& o) {
    for (const auto& c : o.Components())
      if (c->DrawKinds() & engine::Component::kWorldPart) return true;
    for (const engine::GameObject* child : o.Children())
      if (holdsPart(*child)) return true;
    return false;
  };
  const std::function<void(const engine::GameObject&)> expectBranches = [&](const engine::GameObject& o) {
    EXPECT_EQ(o.DrawsBelow(), holdsPart(o)) << o.name;
    for (const engine::GameObject* child : o.Children()) expectBranches(*child);
  };
  for (const int level : {0, 19, 7}) {
    SCOPED_TRACE(level);
    Start(level);
    for (int i = 0; i < 60; ++i) e.Frame(kFrame);
    std::vector<engine::GameObject*> drawn = e.Roots();
    std::erase_if(drawn, [&](const engine::GameObject* o) { return !holdsPart(*o); });
    EXPECT_EQ(e.DrawnRoots(), drawn);
    EXPECT_GE(drawn.size(), 2u) << "the level and the truck at least";
    for (const engine::GameObject* root : e.Roots()) expectBranches(*root);
  }
}

// Signs at the bends, fences along the edges and the quarries' rock formations:
// placed from the road alone (the same at every load), signs and fences with
// nothing solid to them and off the road, formations solid and far out.
TEST_F(World, RoadsideSceneryStandsClearOfTheRoadTheSameAtEveryLoad) {
  struct Case {
    int level;  // 0-based
    bool fences, formations;
  };
  for (const Case c : {Case{0, true, false}, Case{8, true, false}, Case{9, false, false}, Case{10, false, true},
                       Case{19, true, false}}) {
    SCOPED_TRACE("level " + std::to_string(c.level + 1));
    const scenes::LevelFile file = scenes::LoadLevel(c.level);
    const float halfWidth = file.roadWidth * 0.5f;
    const auto fromRoad = [&](glm::vec2 p) {
      float best = 1e9f;
      for (const auto& q : file.road->Samples()) best = std::min(best, glm::distance(q.at, p));
      return best;
    };
    std::vector<std::pair<std::string, glm::vec3>> seen[2];
    for (auto& places : seen) {
      gameplay::GameManager& gm = Start(c.level);
      engine::GameObject* scenery = gm.levelClone->FindChild("Scenery");
      ASSERT_NE(scenery, nullptr);
      std::vector<engine::MeshRenderer*> looks;
      scenery->GetComponentsInChildren(looks);
      for (const engine::MeshRenderer* look : looks) {
        const engine::GameObject& o = look->gameObject();
        if (o.name != "BendSign" && o.name != "Chevron" && o.name != "Fence" && o.name != "RockFormation") continue;
        if (!places.empty() && places.back().first == o.name && places.back().second == o.Position()) continue;
        places.emplace_back(o.name, o.Position());
        const float d = fromRoad(Flat(o.Position()) - Flat(gm.levelClone->Position()));
        if (o.name == "RockFormation") {
          EXPECT_NE(o.GetComponent<engine::BoxCollider>(), nullptr);
          EXPECT_GT(d, halfWidth + 20.0f);
        } else {
          EXPECT_EQ(o.GetComponent<engine::BoxCollider>(), nullptr) << o.name;
          EXPECT_GT(d, halfWidth + 1.5f) << o.name;
          EXPECT_LT(d, halfWidth + 6.0f) << o.name;
        }
      }
    }
    EXPECT_EQ(seen[0], seen[1]);
    const auto count = [&](const char* name) {
      return std::count_if(seen[0].begin(), seen[0].end(), [&](const auto& p) { return p.first == name; });
    };
    EXPECT_GT(count("BendSign"), 0);
    EXPECT_EQ(count("Fence") > 0, c.fences);
    EXPECT_EQ(count("RockFormation") > 0, c.formations);
  }
}

TEST_F(World, TheCameraChasesTheTruckAndFollowsATeleport) {
  gameplay::GameManager& gm = Start(4);
  auto cameras = e.FindComponents<engine::Camera>();
  ASSERT_EQ(cameras.size(), 1u);
  engine::GameObject& camera = cameras[0]->gameObject();
  ASSERT_NE(camera.GetComponent<vehicle::ChaseCamera>(), nullptr);

  const auto expectBehindAndLooking = [&](const char* when) {
    const engine::Pose truck = gm.playerClone->WorldPose();
    const glm::vec3 toTruck = truck.position - camera.Position();
    const glm::vec3 truckForward = truck.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 cameraForward = camera.Rotation() * glm::vec3(0, 0, 1);
    EXPECT_LT(glm::length(toTruck), 20.0f) << when;
    EXPECT_GT(glm::dot(glm::normalize(Flat(toTruck)), glm::normalize(Flat(truckForward))), 0.9f) << when << ": behind";
    EXPECT_GT(camera.Position().y, truck.position.y + 1.5f) << when << ": above";
    EXPECT_GT(glm::dot(glm::normalize(toTruck), cameraForward), 0.95f) << when << ": looking at it";
  };
  for (int i = 0; i < 120; ++i) e.Frame(kFrame);
  expectBehindAndLooking("after two seconds");

  // A checkpoint sets the truck down elsewhere: the camera is there in the next frame.
  gm.playerClone->SetPosition(gm.playerClone->Position() + glm::vec3(100.0f, 0.0f, 40.0f));
  e.Frame(kFrame);
  expectBehindAndLooking("after a teleport");
}

TEST_F(World, NothingComesBetweenTheCameraAndTheTruck) {
  gameplay::GameManager& gm = Start(4);
  engine::GameObject& camera = e.FindComponents<engine::Camera>()[0]->gameObject();
  for (int i = 0; i < 60; ++i) e.Frame(kFrame);
  const glm::vec3 truck = gm.playerClone->Position();
  const glm::vec3 lookAt = truck + glm::vec3(0.0f, 1.6f, 0.0f);
  const glm::vec3 free = camera.Position();
  const glm::vec3 back = glm::normalize(free - lookAt);
  const float distance = glm::distance(free, lookAt);

  // A tree of the level's kind (a trunk collider, a round crown) right on the line of sight...
  auto& tree = e.CreateObject("Tree", gm.levelClone->FindChild("Scenery"));
  tree.SetPosition(lookAt + back * distance * 0.6f - glm::vec3(0.0f, 5.0f, 0.0f));
  auto& crown = tree.AddComponent<engine::MeshRenderer>();
  crown.shape = engine::MeshRenderer::Shape::Sphere;
  crown.size = {3.0f, 4.0f, 3.0f};
  crown.center = {0.0f, 5.0f, 0.0f};
  auto& trunk = tree.AddComponent<engine::BoxCollider>();
  trunk.size = {0.5f, 2.0f, 0.5f};
  trunk.center = {0.0f, 1.0f, 0.0f};
  // ...in a level the camera has not seen yet: it gathers the scenery on a level change.
  gm.levelClone->SetActive(false);
  e.Frame(kFrame);
  gm.levelClone->SetActive(true);
  for (int i = 0; i < 30; ++i) e.Frame(kFrame);
  const float nearCrown = glm::distance(camera.Position(), lookAt);
  EXPECT_LT(nearCrown, distance * 0.6f - 1.5f) << "in front of the crown";
  EXPECT_GT(nearCrown, 2.0f);
  e.DestroyImmediate(tree);
  gm.levelClone->SetActive(false);  // scenery stands for a level's life: gathered again only on a change
  e.Frame(kFrame);
  gm.levelClone->SetActive(true);

  // A solid wall across the line (a hill, a shed): the same.
  auto& wall = e.CreateObject("Wall");
  wall.SetPosition(lookAt + back * distance * 0.5f);
  wall.SetRotation(glm::quatLookAtLH(back, glm::vec3(0.0f, 1.0f, 0.0f)));
  wall.AddComponent<engine::BoxCollider>().size = {20.0f, 20.0f, 0.5f};
  for (int i = 0; i < 30; ++i) e.Frame(kFrame);
  EXPECT_LT(glm::distance(camera.Position(), lookAt), distance * 0.5f - 0.2f) << "in front of the wall";
  e.DestroyImmediate(wall);

  // Once clear, it goes back out.
  for (int i = 0; i < 120; ++i) e.Frame(kFrame);
  EXPECT_NEAR(glm::distance(camera.Position(), lookAt), distance, 1.0f);
}

// A roof over the road with nothing solid to it (a fuel station's canopy),
// right where the camera hangs: the camera keeps below it, still above the truck.
TEST_F(World, TheCameraKeepsBelowARoofItWouldBeInside) {
  gameplay::GameManager& gm = Start(4);
  engine::GameObject& camera = e.FindComponents<engine::Camera>()[0]->gameObject();
  for (int i = 0; i < 60; ++i) e.Frame(kFrame);
  const glm::vec3 free = camera.Position();
  auto& roof = e.CreateObject("Canopy", gm.levelClone->FindChild("Scenery"));
  roof.SetPosition(free);
  roof.AddComponent<engine::MeshRenderer>().size = {14.0f, 0.4f, 14.0f};
  gm.levelClone->SetActive(false);  // gathered again with the level's scenery
  e.Frame(kFrame);
  gm.levelClone->SetActive(true);
  for (int i = 0; i < 30; ++i) e.Frame(kFrame);
  const float underside = free.y - 0.2f;
  EXPECT_LT(camera.Position().y, underside - 0.3f) << "below the roof, not in it";
  EXPECT_GT(camera.Position().y, gm.playerClone->Position().y + 1.6f) << "still above the truck";
}

TEST_F(World, TheCameraLooksTheWayTheTruckBacksUp) {
  gameplay::GameManager& gm = Start(4);
  engine::GameObject& camera = e.FindComponents<engine::Camera>()[0]->gameObject();
  for (int i = 0; i < 60; ++i) e.Frame(kFrame);
  const auto inFront = [&] {
    const engine::Pose truck = gm.playerClone->WorldPose();
    return glm::dot(Flat(camera.Position() - truck.position), Flat(truck.rotation * glm::vec3(0, 0, 1))) > 0.0f;
  };
  EXPECT_FALSE(inFront());
  e.input.driveActive = true;
  e.input.brake = 1.0f;  // held at a standstill: reverse
  for (int i = 0; i < 240; ++i) e.Frame(kFrame);
  ASSERT_LT(gm.playerClone->GetComponent<vehicle::VehicleController>()->ForwardSpeed(), -3.0f);
  EXPECT_TRUE(inFront()) << "looking behind the truck, the way it goes";
  e.input.brake = 0.0f;
  e.input.driveActive = false;
}

}  // namespace
