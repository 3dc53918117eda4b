// The corner map's own description of what it draws: its rim, the ground
// picture (or a plain one without a terrain), live markers (out of range
// ones on the rim, in their direction) and the target's arrow, all faded
// with the opacity it is drawn at.
#include <gtest/gtest.h>

#include <variant>

#include "engine/engine.h"
#include "engine/terrain.h"
#include "minimap/map_marker.h"
#include "minimap/minimap.h"

namespace {

using engine::UIDrawList;

struct Drawn {
  std::vector<UIDrawList::Rect> rects;
  std::vector<UIDrawList::Triangle> triangles;
  std::vector<UIDrawList::Ground> grounds;
};

Drawn Sort(const UIDrawList& list) {
  Drawn d;
  for (const auto& item : list.items) {
    if (auto* r = std::get_if<UIDrawList::Rect>(&item)) d.rects.push_back(*r);
    if (auto* t = std::get_if<UIDrawList::Triangle>(&item)) d.triangles.push_back(*t);
    if (auto* g = std::get_if<UIDrawList::Ground>(&item)) d.grounds.push_back(*g);
  }
  return d;
}

class MinimapDescription : public ::testing::Test {
 protected:
  engine::Engine e;
  engine::GameObject& truck = e.CreateObject("truck");
  minimap::Minimap& map = e.CreateObject("minimap").AddComponent<minimap::Minimap>();
  MinimapDescription() {
    map.target = &truck;
    map.range = 100.0f;  // 100 m across 200 pixels: half a metre a pixel
  }
  Drawn Describe(const engine::Terrain* ground, float opacity = 1.0f) {
    UIDrawList list;
    map.Describe({ground, opacity}, list);
    return Sort(list);
  }
  // The centre of the marker dot of `color` (the inner rectangle of its pair).
  static glm::vec2 DotAt(const Drawn& d, const glm::vec4& color) {
    for (const auto& r : d.rects)
      if (r.top == color) return (r.min + r.max) * 0.5f;
    ADD_FAILURE() << "no dot of that colour";
    return {};
  }
};

TEST_F(MinimapDescription, MarkersSitWhereTheyAreOrOnTheRimTowardsThem) {
  const glm::vec4 near{1, 0, 0, 1}, far{0, 0, 1, 1};
  auto& a = e.CreateObject("near");
  a.SetPosition({0.0f, 0.0f, 20.0f});  // 20 m ahead: 40 pixels up
  a.AddComponent<minimap::MapMarker>().color = near;
  auto& b = e.CreateObject("far");
  b.SetPosition({-500.0f, 0.0f, 0.0f});  // far off to one side: on the rim
  b.AddComponent<minimap::MapMarker>().color = far;
  e.Frame(1.0 / 60.0);

  const Drawn d = Describe(nullptr);
  const glm::vec2 center = map.screenCenter;
  const glm::vec2 n = DotAt(d, near) - center;
  EXPECT_NEAR(n.x, 0.0f, 0.01f);
  EXPECT_NEAR(n.y, -40.0f, 0.01f);
  const glm::vec2 f = DotAt(d, far) - center;
  EXPECT_NEAR(std::abs(f.x), map.screenSize * 0.5f - 7.0f - 3.0f, 0.01f);  // the rim, less the dot and a margin
  EXPECT_NEAR(f.y, 0.0f, 0.01f);
  EXPECT_EQ(d.triangles.size(), 2u);  // the arrow and its outline

  // A marker taken off the map is not drawn any more.
  b.GetComponent<minimap::MapMarker>()->Remove();
  const Drawn after = Describe(nullptr);
  EXPECT_EQ(after.rects.size(), d.rects.size() - 2);
}

TEST_F(MinimapDescription, TheGroundShowsTheTerrainUnderTheMapOrAPlainFillAndEverythingFades) {
  auto& land = e.CreateObject("land");
  auto& terrain = land.AddComponent<engine::Terrain>();
  terrain.size = 1000.0f;
  const Drawn plain = Describe(nullptr, 0.5f);
  EXPECT_TRUE(plain.grounds.empty());
  const Drawn shown = Describe(&terrain, 0.5f);
  ASSERT_EQ(shown.grounds.size(), 1u);
  const UIDrawList::Ground& g = shown.grounds.front();
  EXPECT_EQ(g.terrain, &terrain);
  // The truck at the terrain's centre, heading +Z: the map's corners reach 50 m each way.
  EXPECT_NEAR(g.uv[0].x, 0.5f + 50.0f / 1000.0f, 1e-4f);  // top left is on the truck's left (+X)
  EXPECT_NEAR(g.uv[0].y, 0.5f + 50.0f / 1000.0f, 1e-4f);  // and ahead (+Z)
  EXPECT_NEAR(g.uv[2].x, 0.5f - 50.0f / 1000.0f, 1e-4f);
  EXPECT_NEAR(g.uv[2].y, 0.5f - 50.0f / 1000.0f, 1e-4f);
  EXPECT_FLOAT_EQ(g.tint.a, 0.5f);
  for (const auto& r : shown.rects) EXPECT_LE(r.top.a, 0.5f);
  for (const auto& t : shown.triangles) EXPECT_LE(t.color.a, 0.5f);
}

}  // namespace
