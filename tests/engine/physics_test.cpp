// Physics tests on real Bullet: falling and resting, trigger and collision
// events and who gets them, drag, kinematic bodies, and bodies leaving and
// rejoining the world with their objects.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/box_collider.h"
#include "engine/collision.h"
#include "engine/engine.h"
#include "engine/physics_world.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "engine/terrain_collider.h"
#include "engine_test_util.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Engine;
using engine::GameObject;
using engine::RigidBody;
using enginetest::Frames;
using enginetest::kFrame;
using Lines = std::vector<std::string>;

// Writes the physics events an object gets as "enter Other" and so on.
class Events : public engine::ComponentOf<Events> {
 public:
  Lines lines;
  int stays = 0;
  std::vector<engine::Collision> hits;
  std::function<void(Collider&)> onEnter;

  void TriggerEnter(Collider& other) override {
    lines.push_back("enter " + other.gameObject().name);
    if (onEnter) onEnter(other);
  }
  void TriggerStay(Collider&) override { ++stays; }
  void TriggerExit(Collider& other) override { lines.push_back("exit " + other.gameObject().name); }
  void CollisionEnter(const engine::Collision& c) override {
    hits.push_back(c);
    lines.push_back("hit " + c.gameObject->name);
  }
};

// Objects are put together switched off and then switched on, as a scene
// builder does: a collider reads its fields when it goes live.
GameObject& Make(Engine& e, const std::string& name, const glm::vec3& at) {
  GameObject& o = e.CreateObject(name);
  o.SetActive(false);
  o.SetLocalPosition(at);
  return o;
}
// A child of an object that is still switched off.
GameObject& Part(Engine& e, const std::string& name, const glm::vec3& at, GameObject& parent) {
  GameObject& o = e.CreateObject(name, &parent);
  o.SetLocalPosition(at);
  return o;
}
BoxCollider& Box(GameObject& o, const glm::vec3& size, bool trigger = false) {
  auto& box = o.AddComponent<BoxCollider>();
  box.size = size;
  box.isTrigger = trigger;
  return box;
}
RigidBody& Body(GameObject& o, bool gravity = true) {
  auto& rb = o.AddComponent<RigidBody>();
  rb.useGravity = gravity;
  return rb;
}
GameObject& Ground(Engine& e) {
  GameObject& g = Make(e, "Ground", {0.0f, -0.5f, 0.0f});
  g.tag = "Ground";
  Box(g, {40.0f, 1.0f, 40.0f});
  g.SetActive(true);
  return g;
}
// Two static slabs meeting at x = 64, the edge of a region square: two Bullet objects.
void SlabsOnASeam(Engine& e) {
  for (const float x : {60.0f, 68.0f}) {
    GameObject& slab = Make(e, "Slab" + std::to_string(static_cast<int>(x)), {x, 0.5f, 0.0f});
    Box(slab, {8.0f, 1.0f, 8.0f});
    slab.SetActive(true);
  }
}
// A 4 x 3 x 4 static trigger standing on the ground at the origin.
GameObject& Zone(Engine& e) {
  GameObject& z = Make(e, "Zone", {0.0f, 1.5f, 0.0f});
  Box(z, {4.0f, 3.0f, 4.0f}, true);
  z.SetActive(true);
  return z;
}
// A one-metre box body.
GameObject& Crate(Engine& e, const glm::vec3& at, bool gravity = true) {
  GameObject& o = Make(e, "Crate", at);
  Body(o, gravity);
  Box(o, glm::vec3(1.0f));
  o.SetActive(true);
  return o;
}

class PhysicsTest : public ::testing::Test {
 protected:
  Engine e;
};

TEST_F(PhysicsTest, ABoxFallsOntoTheGroundAndRestsOnTopWithOneCollisionEnter) {
  Events& groundEvents = Ground(e).AddComponent<Events>();
  GameObject& crate = Crate(e, {0.0f, 3.0f, 0.0f});
  Events& crateEvents = crate.AddComponent<Events>();
  Frames(e, 180);

  EXPECT_NEAR(crate.Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(crate.Position().x, 0.0f, 0.01f);
  EXPECT_LT(glm::length(crate.GetComponent<RigidBody>()->Velocity()), 0.05f);
  ASSERT_EQ(crateEvents.lines, (Lines{"hit Ground"}));
  EXPECT_EQ(crateEvents.hits[0].gameObject->tag, "Ground");
  EXPECT_EQ(crateEvents.hits[0].rigidbody, nullptr);
  ASSERT_EQ(groundEvents.lines, (Lines{"hit Crate"}));
  EXPECT_EQ(groundEvents.hits[0].rigidbody, crate.GetComponent<RigidBody>());
  // The speed it landed at (2.5 m of fall), as each side sees the other coming.
  const float impact = std::sqrt(2.0f * 9.81f * 2.5f);
  EXPECT_NEAR(crateEvents.hits[0].relativeVelocity.y, impact, 0.3f);
  EXPECT_NEAR(groundEvents.hits[0].relativeVelocity.y, -impact, 0.3f);

  Frames(e, 120);  // resting is not hitting again
  EXPECT_EQ(crateEvents.lines.size(), 1u);
  EXPECT_EQ(groundEvents.lines.size(), 1u);
}

TEST_F(PhysicsTest, ABodyFallingIntoATriggerEntersOnceStaysAndExitsWhenMovedOut) {
  Ground(e);
  Events& zone = Zone(e).AddComponent<Events>();
  GameObject& crate = Crate(e, {0.0f, 6.0f, 0.0f});
  Events& crateEvents = crate.AddComponent<Events>();
  Frames(e, 180);
  EXPECT_EQ(zone.lines, (Lines{"enter Crate"}));
  EXPECT_EQ(crateEvents.lines, (Lines{"enter Zone", "hit Ground"}));
  EXPECT_GT(zone.stays, 60);
  EXPECT_EQ(crateEvents.stays, zone.stays);

  crate.SetPosition({10.0f, 0.5f, 0.0f});
  e.Frame(kFrame);
  EXPECT_EQ(zone.lines, (Lines{"enter Crate", "exit Crate"}));
  EXPECT_EQ(crateEvents.lines.back(), "exit Zone");
}

TEST_F(PhysicsTest, ABodyPlacedByCodeIsThereForTheNextStep) {
  Events& zone = Zone(e).AddComponent<Events>();
  GameObject& crate = Crate(e, {10.0f, 1.5f, 0.0f}, false);
  Events& crateEvents = crate.AddComponent<Events>();
  Frames(e, 5);
  EXPECT_TRUE(zone.lines.empty());

  crate.SetPosition({0.0f, 1.5f, 0.0f});
  e.Frame(kFrame);
  EXPECT_EQ(zone.lines, (Lines{"enter Crate"}));
  EXPECT_EQ(crateEvents.lines, (Lines{"enter Zone"}));
  EXPECT_EQ(zone.stays, 0);
  Frames(e, 10);
  EXPECT_EQ(zone.stays, 10);
  EXPECT_EQ(crateEvents.stays, 10);

  crate.SetPosition({-10.0f, 1.5f, 0.0f});
  e.Frame(kFrame);
  EXPECT_EQ(zone.lines, (Lines{"enter Crate", "exit Crate"}));
  EXPECT_EQ(crateEvents.lines, (Lines{"enter Zone", "exit Zone"}));
  Frames(e, 5);
  EXPECT_EQ(zone.stays, 10);
}

TEST_F(PhysicsTest, EventsReachTheColliderObjectAndItsBodysObject) {
  Events& zone = Zone(e).AddComponent<Events>();
  GameObject& truck = Make(e, "Truck", {10.0f, 1.5f, 0.0f});
  Body(truck, false);
  Events& truckEvents = truck.AddComponent<Events>();
  GameObject& hull = Part(e, "Hull", {}, truck);
  Box(hull, {2.0f, 1.0f, 1.0f});
  Events& hullEvents = hull.AddComponent<Events>();
  truck.SetActive(true);
  e.Frame(kFrame);

  truck.SetPosition({0.0f, 1.5f, 0.0f});
  e.Frame(kFrame);
  EXPECT_EQ(zone.lines, (Lines{"enter Hull"}));
  EXPECT_EQ(hullEvents.lines, (Lines{"enter Zone"}));
  EXPECT_EQ(truckEvents.lines, (Lines{"enter Zone"}));
}

TEST_F(PhysicsTest, SwitchingATriggerOffInItsHandlerDropsItsOtherEventsOfThatStep) {
  for (const bool switchOff : {false, true}) {
    SCOPED_TRACE(switchOff ? "switched off by the handler" : "left on");
    Engine fresh;
    GameObject& z = Zone(fresh);
    BoxCollider& zoneBox = *z.GetComponent<BoxCollider>();
    Events& zone = z.AddComponent<Events>();
    Events& zoneListener = z.AddComponent<Events>();  // hears after the handler, on the same object
    int players = 0;
    zone.onEnter = [&](Collider& other) {
      if (other.gameObject().tag != "Player") return;
      ++players;
      if (switchOff) zoneBox.SetEnabled(false);
    };

    GameObject& truck = Make(fresh, "Truck", {10.0f, 1.5f, 0.0f});
    Body(truck, false);
    Events& truckEvents = truck.AddComponent<Events>();
    for (const float x : {-0.5f, 0.5f}) {
      GameObject& part = Part(fresh, x < 0 ? "Left" : "Right", {x, 0.0f, 0.0f}, truck);
      part.tag = "Player";
      Box(part, glm::vec3(0.5f));
    }
    truck.SetActive(true);
    fresh.Frame(kFrame);

    truck.SetPosition({0.0f, 1.5f, 0.0f});  // both parts enter in one step
    fresh.Frame(kFrame);
    EXPECT_EQ(players, switchOff ? 1 : 2);
    EXPECT_EQ(zoneListener.lines.size(), switchOff ? 0u : 2u);
    // The zone was made first, so it hears first: the truck's side of a
    // dropped event is dropped too.
    EXPECT_EQ(truckEvents.lines.size(), switchOff ? 0u : 2u);
    Frames(fresh, 5);
    EXPECT_EQ(players, switchOff ? 1 : 2);
    EXPECT_EQ(zone.stays, switchOff ? 0 : 10);
  }
}

TEST_F(PhysicsTest, DragDividesTheVelocityByOnePlusDragTimesStepEachStep) {
  for (const float drag : {0.0f, 1.0f, 6.0f}) {
    SCOPED_TRACE(drag);
    Engine fresh;
    GameObject& o = Make(fresh, "Puck", {});
    RigidBody& rb = Body(o, false);
    rb.drag = drag;
    Box(o, glm::vec3(1.0f));
    o.SetActive(true);
    rb.SetVelocity({10.0f, 0.0f, 0.0f});
    const uint64_t steps = fresh.physics().StepCount();
    const int n = 30;
    Frames(fresh, n);
    ASSERT_EQ(fresh.physics().StepCount(), steps + n);
    const double expected = 10.0 / std::pow(1.0 + drag * fresh.time.fixedStep, n);
    EXPECT_NEAR(rb.Velocity().x, expected, 1e-3 * expected + 1e-4);
    EXPECT_NEAR(rb.Velocity().y, 0.0f, 1e-4f);
  }
}

TEST_F(PhysicsTest, AKinematicBodyFollowsItsObject) {
  Ground(e);
  GameObject& lift = Make(e, "Lift", {10.0f, 1.0f, 0.0f});
  RigidBody& rb = Body(lift);
  rb.isKinematic = true;
  Box(lift, glm::vec3(1.0f));
  lift.SetActive(true);
  GameObject& crate = Crate(e, {0.0f, 3.0f, 0.0f});
  Frames(e, 30);
  EXPECT_FLOAT_EQ(lift.Position().y, 1.0f) << "gravity does not move a kinematic body";

  // Slid under the falling crate, the lift catches it.
  lift.SetPosition({0.0f, 1.0f, 0.0f});
  e.Frame(kFrame);
  ASSERT_NE(rb.Body(), nullptr);
  const btVector3 at = rb.Body()->getWorldTransform().getOrigin();
  EXPECT_FLOAT_EQ(at.x(), 0.0f);
  EXPECT_FLOAT_EQ(at.y(), 1.0f);
  EXPECT_EQ(lift.Position(), glm::vec3(0.0f, 1.0f, 0.0f));
  Frames(e, 120);
  EXPECT_NEAR(crate.Position().y, 2.0f, 0.03f);
  EXPECT_EQ(lift.Position(), glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(PhysicsTest, ATriggerRidingOnABodyMeetsStaticCollidersButNotItsOwnBody) {
  GameObject& wall = Make(e, "Wall", {0.0f, 1.0f, 0.0f});
  Box(wall, {1.0f, 2.0f, 1.0f});
  wall.SetActive(true);
  GameObject& truck = Make(e, "Truck", {10.0f, 1.0f, 0.0f});
  Body(truck, false);
  Box(truck, {2.0f, 1.0f, 1.0f});
  GameObject& sensor = Part(e, "Sensor", {0.0f, 0.0f, 1.5f}, truck);
  Box(sensor, {1.0f, 1.0f, 3.0f}, true);  // overlaps the truck's own box
  Events& sensorEvents = sensor.AddComponent<Events>();
  truck.SetActive(true);
  Frames(e, 5);
  EXPECT_TRUE(sensorEvents.lines.empty());

  truck.SetPosition({0.0f, 1.0f, -2.5f});  // the sensor reaches the wall, the truck does not
  e.Frame(kFrame);
  EXPECT_EQ(sensorEvents.lines, (Lines{"enter Wall"}));
}

TEST_F(PhysicsTest, ABodyLeavesTheWorldWithItsObjectAndComesBack) {
  Ground(e);
  GameObject& crate = Crate(e, {0.0f, 3.0f, 0.0f});
  RigidBody& rb = *crate.GetComponent<RigidBody>();
  EXPECT_EQ(e.physics().BodyCount(), 1);
  EXPECT_EQ(e.physics().StaticCount(), 1);

  crate.SetActive(false);
  EXPECT_EQ(e.physics().BodyCount(), 0);
  EXPECT_EQ(e.physics().StaticCount(), 1) << "its collider does not stay behind as a static one";
  EXPECT_EQ(rb.Body(), nullptr);
  Frames(e, 30);
  EXPECT_FLOAT_EQ(crate.Position().y, 3.0f);

  crate.SetActive(true);
  EXPECT_EQ(e.physics().BodyCount(), 1);
  EXPECT_NE(rb.Body(), nullptr);
  Frames(e, 30);
  EXPECT_LT(crate.Position().y, 3.0f);

  e.DestroyImmediate(crate);
  EXPECT_EQ(e.physics().BodyCount(), 0);
  EXPECT_EQ(e.physics().StaticCount(), 1);
}

TEST_F(PhysicsTest, TemplatesAreNeverSimulatedTheirCopiesAre) {
  GameObject& truck = e.CreatePrefab("Truck");
  truck.SetLocalPosition({0.0f, 3.0f, 0.0f});
  Body(truck);
  Box(Part(e, "Chassis", {}, truck), {2.0f, 1.0f, 4.0f});
  Frames(e, 10);
  EXPECT_EQ(e.physics().BodyCount(), 0);
  EXPECT_EQ(e.physics().StaticCount(), 0);
  EXPECT_FLOAT_EQ(truck.Position().y, 3.0f);

  GameObject& copy = e.Instantiate(truck);
  EXPECT_EQ(e.physics().BodyCount(), 1);
  EXPECT_EQ(e.physics().StaticCount(), 0) << "the chassis belongs to the copy's body";
  Frames(e, 10);
  EXPECT_LT(copy.Position().y, 3.0f);
  EXPECT_FLOAT_EQ(truck.Position().y, 3.0f);
}

}  // namespace

// Two boxes that start asleep, one on the other, a metre above the ground:
// they hang there until something wakes them, and then both come down.
TEST_F(PhysicsTest, BodiesThatStartAsleepStayPutUntilTouchedMovedOrPushedThenFallTogether) {
  struct Case {
    const char* what;
    std::function<void(Engine&, GameObject& lower)> wake;
  };
  const std::vector<Case> cases{
      {"a box dropped on top", [](Engine& e, GameObject&) { Crate(e, {0.0f, 7.0f, 0.0f}); }},
      {"a box thrown at the lower one",
       [](Engine& e, GameObject&) {
         GameObject& thrown = Crate(e, {-4.0f, 2.0f, 0.0f}, false);
         e.Frame(kFrame);
         thrown.GetComponent<RigidBody>()->SetVelocity({6.0f, 0.0f, 0.0f});
       }},
      {"the lower one moved by code", [](Engine&, GameObject& lower) { lower.SetPosition({0.3f, 2.0f, 0.0f}); }},
      {"the lower one pushed", [](Engine&, GameObject& lower) { lower.GetComponent<RigidBody>()->SetVelocity({0.0f, -1.0f, 0.0f}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine world;
    Ground(world);
    auto sleeper = [&](const char* name, float y) -> GameObject& {
      GameObject& o = Make(world, name, {0.0f, y, 0.0f});
      Body(o).startAsleep = true;
      Box(o, glm::vec3(1.0f));
      o.SetActive(true);
      return o;
    };
    GameObject& lower = sleeper("Lower", 2.0f);
    GameObject& upper = sleeper("Upper", 3.0f);
    Frames(world, 120);
    EXPECT_FLOAT_EQ(lower.Position().y, 2.0f);
    EXPECT_FLOAT_EQ(upper.Position().y, 3.0f);

    c.wake(world, lower);
    Frames(world, 240);
    EXPECT_LT(lower.Position().y, 1.6f);
    EXPECT_LT(upper.Position().y, 2.6f);
  }
}

namespace {

// Static boxes standing near each other share one Bullet object (their
// region's compound), yet each is still hit, met by rays, moved and
// removed as itself.
TEST_F(PhysicsTest, StaticBoxesOfARegionShareOneBulletObjectAndStillActAsThemselves) {
  Ground(e);
  std::vector<GameObject*> posts;
  for (int i = 0; i < 4; ++i) {
    GameObject& post = Make(e, "Post" + std::to_string(i), {4.0f + 4.0f * static_cast<float>(i), 1.0f, 6.0f});
    Box(post, {1.0f, 2.0f, 1.0f});
    post.SetActive(true);
    posts.push_back(&post);
  }
  const auto hitAt = [&](float x, float z) -> std::string {
    engine::RaycastHit hit;
    if (!e.physics().Raycast({x, 10.0f, z}, {x, -10.0f, z}, hit) || !hit.collider) return "nothing";
    return hit.collider->gameObject().name + " at " + std::to_string(static_cast<int>(std::lround(hit.point.y * 10.0f)));
  };
  // Rays work before the first step too.
  EXPECT_EQ(hitAt(8.0f, 6.0f), "Post1 at 20");
  GameObject& crate = Crate(e, {12.0f, 4.0f, 6.0f});
  Events& events = crate.AddComponent<Events>();
  Frames(e, 120);
  EXPECT_EQ(e.physics().StaticCount(), 5);
  EXPECT_LT(e.physics().ObjectCount(), 5) << "five static boxes in one or two regions and a crate";
  EXPECT_EQ(events.lines, (Lines{"hit Post2"}));
  EXPECT_NEAR(crate.Position().y, 2.5f, 0.05f);

  struct Ray {
    float x, z;
    std::string hits;
  };
  const std::vector<Ray> before{{4.0f, 6.0f, "Post0 at 20"}, {8.0f, 6.0f, "Post1 at 20"}, {16.0f, 6.0f, "Post3 at 20"},
                                {6.0f, 6.0f, "Ground at 0"}, {12.0f, 6.0f, "Crate at 30"}};
  for (const Ray& r : before) EXPECT_EQ(hitAt(r.x, r.z), r.hits) << r.x;

  // Moved by code: met where it now stands; switched off: gone.
  posts[1]->SetPosition({8.0f, 1.0f, 12.0f});
  Frames(e, 1);
  EXPECT_EQ(hitAt(8.0f, 12.0f), "Post1 at 20") << "moved alone";
  posts[3]->SetActive(false);
  Frames(e, 1);
  const std::vector<Ray> after{{8.0f, 6.0f, "Ground at 0"}, {8.0f, 12.0f, "Post1 at 20"}, {16.0f, 6.0f, "Ground at 0"},
                               {4.0f, 6.0f, "Post0 at 20"}};
  for (const Ray& r : after) EXPECT_EQ(hitAt(r.x, r.z), r.hits) << r.x << "," << r.z;
  EXPECT_EQ(e.physics().StaticCount(), 4);

  // A crate dropped on the moved post lands on it and hears its name.
  GameObject& second = Crate(e, {8.0f, 4.0f, 12.0f});
  Events& secondEvents = second.AddComponent<Events>();
  Frames(e, 120);
  EXPECT_EQ(secondEvents.lines, (Lines{"hit Post1"}));
  EXPECT_NEAR(second.Position().y, 2.5f, 0.05f);
}

// Rays cast with a gathered region (many short rays in one box, as a
// truck's wheels) meet what each meets alone, to the bit: the same
// collider, point, normal and distance, where two regions' boxes abut
// and a ray on the seam ties between them too. A ray outside the box, or
// one cast after the world changed, is answered in full.
TEST_F(PhysicsTest, RaysInAGatheredRegionGiveExactlyWhatSingleRaysGive) {
  Ground(e);
  SlabsOnASeam(e);
  GameObject& tilted = Make(e, "Tilted", {5.0f, 1.0f, 5.0f});
  tilted.SetLocalRotation(glm::angleAxis(0.5f, glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f))));
  Box(tilted, {2.0f, 1.0f, 3.0f});
  tilted.SetActive(true);
  Zone(e);
  GameObject& crate = Crate(e, {2.0f, 2.0f, -3.0f});
  Frames(e, 60);

  const auto same = [](const engine::RaycastHit& a, const engine::RaycastHit& b) {
    return a.point == b.point && a.normal == b.normal && a.distance == b.distance && a.collider == b.collider;
  };
  struct Area {
    glm::vec3 lo, hi;
  };
  const std::vector<Area> areas{{{-1.0f, -1.0f, -5.0f}, {4.0f, 3.0f, 1.0f}},     // the crate, the zone, the ground
                                {{3.0f, -1.0f, 3.0f}, {7.0f, 3.0f, 7.0f}},       // the tilted box
                                {{62.0f, -1.0f, -2.0f}, {66.0f, 3.0f, 2.0f}}};   // the seam
  engine::RayRegion region;
  int hits = 0;
  for (const Area& area : areas)
    for (const RigidBody* ignore : std::vector<const RigidBody*>{nullptr, crate.GetComponent<RigidBody>()}) {
      e.physics().Gather(region, area.lo, area.hi, ignore);  // the second time, rays pass through the crate
      const glm::vec3 span = area.hi - area.lo;
      for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
          const float u = static_cast<float>(i) / 8.0f, v = static_cast<float>(j) / 8.0f;
          const glm::vec3 top = area.lo + glm::vec3(span.x * u, span.y, span.z * v);
          const glm::vec3 bottom = area.lo + glm::vec3(span.x * v, 0.0f, span.z * (1.0f - u));
          for (const auto& [from, to] : {std::pair{top, glm::vec3(top.x, area.lo.y, top.z)}, std::pair{top, bottom}}) {
            engine::RaycastHit one, gathered;
            const bool hitOne = e.physics().Raycast(from, to, one, ignore);
            const bool hitGathered = e.physics().Raycast(region, from, to, gathered, ignore);
            ASSERT_EQ(hitOne, hitGathered) << area.lo.x << ": " << i << "," << j;
            if (hitOne) {
              ++hits;
              EXPECT_TRUE(same(one, gathered)) << area.lo.x << ": " << i << "," << j;
            }
          }
        }
    }
  EXPECT_GT(hits, 600);
  // The crate is met by a ray gathered without ignoring it, and not by one gathered ignoring it.
  engine::RaycastHit onCrate;
  const glm::vec3 above = crate.Position() + glm::vec3(0.0f, 1.0f, 0.0f), below = crate.Position() - glm::vec3(0.0f, 1.0f, 0.0f);
  e.physics().Gather(region, below, above);
  ASSERT_TRUE(e.physics().Raycast(region, above, below, onCrate));
  EXPECT_EQ(onCrate.collider->gameObject().name, "Crate");
  e.physics().Gather(region, below, above, crate.GetComponent<RigidBody>());
  ASSERT_TRUE(e.physics().Raycast(region, above, below, onCrate, crate.GetComponent<RigidBody>()));
  EXPECT_EQ(onCrate.collider->gameObject().name, "Ground");

  // Outside the box the region holds nothing of: answered in full.
  engine::RaycastHit hit;
  ASSERT_TRUE(e.physics().Raycast(region, {4.0f, 5.0f, 6.0f}, {4.0f, -1.0f, 6.0f}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Tilted");
  // The world changed since the gathering: a slab moved away is not met, the ground is.
  e.physics().Gather(region, {62.0f, -1.0f, -2.0f}, {66.0f, 3.0f, 2.0f});
  e.Find("Slab60")->SetPosition({60.0f, 0.5f, 30.0f});
  e.Find("Slab68")->SetPosition({68.0f, 0.5f, 30.0f});
  Frames(e, 1);
  EXPECT_FALSE(e.physics().Raycast(region, {63.0f, 2.0f, 0.0f}, {63.0f, -1.0f, 0.0f}, hit));
}

}  // namespace

namespace {

// A long ray kept on a still region from frame to frame (a chase camera's
// line of sight) meets what a ray cast alone meets, to the bit, while the
// line sweeps across the world and out of its region, a crate falls
// through it, and the scenery changes where it looks: a slab (one of a
// far region's boxes) moved into its way and back, a beam (a box too long
// for a region, an object of its own) moved into it from afar, a post put
// up in it and taken down again.
TEST_F(PhysicsTest, ALineOnAStillRegionMeetsWhatARayAloneMeetsWhileTheWorldChanges) {
  Ground(e);
  SlabsOnASeam(e);
  GameObject& tilted = Make(e, "Tilted", {5.0f, 1.0f, -2.0f});
  tilted.SetLocalRotation(glm::angleAxis(0.5f, glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f))));
  Box(tilted, {2.0f, 1.0f, 3.0f});
  tilted.SetActive(true);
  GameObject& beam = Make(e, "Beam", {35.0f, 6.0f, 200.0f});
  Box(beam, {70.0f, 0.4f, 0.4f});
  beam.SetActive(true);
  Zone(e);
  GameObject& resting = Crate(e, {20.0f, 0.5f, 0.0f});
  Frames(e, 30);
  GameObject& falling = Crate(e, {12.0f, 8.0f, 0.5f});
  GameObject* post = nullptr;

  // What the lines met, counted by name.
  std::map<std::string, int> met;
  const auto same = [](const engine::RaycastHit& a, const engine::RaycastHit& b) {
    return a.point == b.point && a.normal == b.normal && a.distance == b.distance && a.collider == b.collider;
  };
  std::pair<engine::StillRegion, float> regions[] = {{{}, 8.0f}, {{}, 60.0f}};
  int hits = 0;
  for (int frame = 0; frame < 240; ++frame) {
    // Each change made where the line looks at that frame (its low end at x = -10 + 0.35 frame).
    switch (frame) {
      case 60: e.Find("Slab68")->SetPosition({8.0f, 0.5f, 0.0f}); break;  // its region's bounds now reach the line
      case 75: e.Find("Slab68")->SetPosition({68.0f, 0.5f, 0.0f}); break;
      case 90:
        post = &Make(e, "Post", {19.0f, 1.0f, 0.0f});
        Box(*post, {1.0f, 4.0f, 1.0f});
        post->SetActive(true);
        break;
      case 100: post->SetActive(false); break;
      case 120: beam.SetPosition({35.0f, 0.6f, 0.0f}); break;
      default: break;
    }
    // Looking down at a point that runs along the x axis, from behind it, swinging from side to side.
    const float x = -10.0f + 0.35f * static_cast<float>(frame), swing = std::sin(static_cast<float>(frame) * 0.2f);
    const glm::vec3 lookAt(x, -0.2f, 0.3f * swing), camera(x - 8.0f, 2.5f + 2.0f * swing, 5.0f * swing);
    for (const RigidBody* ignore : std::vector<const RigidBody*>{nullptr, resting.GetComponent<RigidBody>()})
      for (const auto& [from, to] : {std::pair{lookAt, camera}, std::pair{camera, lookAt}}) {
        engine::RaycastHit alone;
        const bool hitAlone = e.physics().Raycast(from, to, alone, ignore);
        // A region kept the default reach round the line, and one so wide it is seldom gathered again.
        for (auto& [region, reach] : regions) {
          engine::RaycastHit kept;
          const bool hitKept = e.physics().Raycast(region, from, to, kept, ignore, reach);
          ASSERT_EQ(hitAlone, hitKept) << frame << ", reach " << reach;
          if (hitAlone) {
            EXPECT_TRUE(same(alone, kept)) << frame << ", reach " << reach << ": " << alone.collider->gameObject().name
                                           << " / " << (kept.collider ? kept.collider->gameObject().name : "none");
          }
        }
        if (!hitAlone) continue;
        ++hits;
        ++met[alone.collider->gameObject().name];
      }
    Frames(e, 1);
  }
  EXPECT_GT(hits, 250);
  for (const char* name : {"Ground", "Crate", "Slab60", "Slab68", "Post", "Beam", "Tilted"}) EXPECT_GT(met[name], 0) << name;
  EXPECT_LT(falling.Position().y, 1.0f);
}

}  // namespace

namespace {

// The ground under a world point, as the camera and the scenery ask for it,
// wherever the terrain's object lies and however it is turned about the
// vertical: a tilted plane sampled on a 5 x 5 grid, 10 m apart.
TEST_F(PhysicsTest, TheGroundUnderAWorldPointFollowsTheTerrainsObjectHoweverItLies) {
  GameObject& o = Make(e, "Terrain", {});
  auto& terrain = o.AddComponent<engine::Terrain>();
  terrain.resolution = 5;
  terrain.size = 40.0f;
  for (int iz = 0; iz < 5; ++iz)
    for (int ix = 0; ix < 5; ++ix) terrain.heights.push_back(static_cast<float>(ix) + 2.0f * static_cast<float>(iz));
  o.SetActive(true);
  const auto plane = [](float x, float z) { return (x + 20.0f) / 10.0f + 2.0f * (z + 20.0f) / 10.0f; };
  struct Case {
    glm::vec3 at;
    float yaw;  // degrees
  } cases[] = {{{0.0f, 0.0f, 0.0f}, 0.0f}, {{100.0f, 5.0f, -30.0f}, 0.0f}, {{100.0f, 5.0f, -30.0f}, 90.0f}, {{-7.0f, -2.0f, 3.0f}, 30.0f}};
  for (const Case& c : cases) {
    o.SetLocalPose({c.at, engine::Euler(0.0f, c.yaw, 0.0f)});
    const engine::Pose pose = o.WorldPose();
    for (const glm::vec2& local : {glm::vec2(0.0f), glm::vec2(-13.5f, 7.25f), glm::vec2(18.0f, -19.0f)}) {
      const glm::vec3 world = pose.Apply({local.x, 0.0f, local.y});
      const float height = terrain.WorldHeightAt(world.x, world.z);
      EXPECT_NEAR(height, c.at.y + plane(local.x, local.y), 1e-3f) << c.yaw << " at " << local.x << "," << local.y;
      // The general sums, turning into the terrain's axes and back, give the same.
      const glm::vec3 in = pose.Inverse().Apply({world.x, 0.0f, world.z});
      EXPECT_NEAR(height, pose.Apply({in.x, terrain.HeightAt(in.x, in.z), in.z}).y, 1e-5f);
      if (c.yaw == 0.0f) {
        EXPECT_EQ(height, pose.Apply({in.x, terrain.HeightAt(in.x, in.z), in.z}).y);  // to the bit
      }
    }
  }
}

}  // namespace

namespace {

// Still objects of their own (a slab too large for a region's compound, a
// terrain): rays meet them where they lie, before and after code moves them.
TEST_F(PhysicsTest, RaysMeetAStillObjectOfItsOwnWhereItLiesAfterItIsMoved) {
  enum class Kind { Slab, Terrain };
  for (const Kind kind : {Kind::Slab, Kind::Terrain}) {
    Engine world;
    GameObject& o = Make(world, "Still", {0.0f, 0.0f, 0.0f});
    if (kind == Kind::Slab) {
      Box(o, {200.0f, 1.0f, 200.0f});  // top at y = 0.5
    } else {
      auto& terrain = o.AddComponent<engine::Terrain>();
      terrain.resolution = 3;
      terrain.size = 200.0f;
      terrain.heights.assign(9, 0.5f);
      o.AddComponent<engine::TerrainCollider>();
    }
    o.SetActive(true);
    Frames(world, 1);
    const auto top = [&](float x, float z) {
      engine::RaycastHit hit;
      const bool met = world.physics().Raycast({x, 20.0f, z}, {x, -20.0f, z}, hit);
      return met ? hit.point.y : -100.0f;
    };
    const int k = static_cast<int>(kind);
    EXPECT_NEAR(top(3.0f, -4.0f), 0.5f, 1e-3f) << k;
    EXPECT_NEAR(top(-7.0f, 2.0f), 0.5f, 1e-3f) << k;
    o.SetLocalPosition({0.0f, 2.0f, 0.0f});
    Frames(world, 1);
    EXPECT_NEAR(top(3.0f, -4.0f), 2.5f, 1e-3f) << k;
    o.SetLocalPose({{30.0f, -1.0f, 0.0f}, engine::Euler(0.0f, 0.0f, 10.0f)});  // down and tilted about z
    Frames(world, 1);
    const float expected = -1.0f + 0.5f / std::cos(glm::radians(10.0f)) + std::tan(glm::radians(10.0f)) * (3.0f - 30.0f);
    EXPECT_NEAR(top(3.0f, -4.0f), expected, 0.05f) << k;
  }
}

}  // namespace
