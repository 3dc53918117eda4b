// The road as the autopilot reads it: distances along it, the nearest point
// when the road doubles back on itself (a hairpin's two legs side by side),
// the cheap per-frame tracking that keeps to the leg the truck is on, and
// how sharply it bends; and a level's road as read from its file, with its
// checkpoints' distances and its bridges' widths on the samples.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/road.h"

namespace {

using engine::Road;

glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }

// Up the Z axis for 100 m, round a half circle of radius 10 m, and back down x = 20: every 2 m or so.
Road Hairpin() {
  std::vector<glm::vec2> points;
  for (float z = 0.0f; z < 100.0f; z += 2.0f) points.push_back({0.0f, z});
  for (int i = 0; i <= 16; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / 16.0f;
    points.push_back({10.0f - 10.0f * std::cos(a), 100.0f + 10.0f * std::sin(a)});
  }
  for (float z = 98.0f; z >= 0.0f; z -= 2.0f) points.push_back({20.0f, z});
  return Road::Along(points, 9.0f);
}

TEST(Road, MeasuresDistanceAlongItAndGivesPointsAndDirections) {
  const Road road = Hairpin();
  const float turn = 3.14159265f * 10.0f;
  EXPECT_NEAR(road.Length(), 98.0f + 2.0f + turn + 2.0f + 98.0f, 0.2f);
  EXPECT_NEAR(road.At(50.0f).z, 50.0f, 1e-3f);
  EXPECT_NEAR(road.Direction(50.0f).y, 1.0f, 1e-3f);
  const glm::vec2 down = Flat(road.At(100.0f + turn + 30.0f));
  EXPECT_NEAR(down.x, 20.0f, 0.05f);
  EXPECT_NEAR(down.y, 70.0f, 0.3f);
  EXPECT_NEAR(road.Direction(100.0f + turn + 30.0f).y, -1.0f, 1e-3f);
  // Off either end, the ends.
  EXPECT_EQ(Flat(road.At(-5.0f)), road.Samples().front().at);
  EXPECT_EQ(Flat(road.At(1e6f)), road.Samples().back().at);
}

TEST(Road, DropsPointsThatRepeatTheOneBefore) {
  const Road road = Road::Along({{0.0f, 0.0f}, {0.0f, 0.005f}, {0.0f, 10.0f}, {0.0f, 10.0f}, {0.0f, 20.0f}}, 9.0f);
  ASSERT_EQ(road.Samples().size(), 3u);
  EXPECT_NEAR(road.Length(), 20.0f, 1e-4f);
  size_t hint = 0;
  float off = 0.0f;
  EXPECT_NEAR(road.Track({1.0f, 15.0f}, hint, &off), 15.0f, 1e-4f);
  EXPECT_NEAR(off, 1.0f, 1e-4f);
}

TEST(Road, BetweenTwoLegsTheSearchFromAPointOnFindsTheLaterLeg) {
  const Road road = Hairpin();
  const glm::vec2 between{9.0f, 50.0f};  // 9 m from the way up, 11 m from the way down
  float off = 0.0f;
  EXPECT_NEAR(road.Project(between, 0.0f, &off), 50.0f, 0.01f);
  EXPECT_NEAR(off, 9.0f, 0.01f);
  // A checkpoint placed after one at the top of the climb belongs to the way down.
  const float later = road.Project(between, 110.0f, &off);
  EXPECT_NEAR(road.At(later).x, 20.0f, 0.01f);
  EXPECT_NEAR(off, 11.0f, 0.01f);
  // The nearest sample within a radius: the way up; none when the radius is too small.
  const auto near = road.Nearest(between, 10.0f);
  ASSERT_TRUE(near);
  EXPECT_NEAR(road.Samples()[near->index].at.x, 0.0f, 1e-4f);
  EXPECT_NEAR(near->distance, 9.0f, 0.01f);
  EXPECT_FALSE(road.Nearest(between, 8.0f));
}

TEST(Road, TrackingKeepsToTheLegTheTruckIsOn) {
  const Road road = Hairpin();
  // A truck on the way down, pushed well over towards the other leg.
  size_t hint = 0;
  const float onWayDown = road.Project({20.0f, 60.0f}, 110.0f);
  road.Track({20.0f, 60.0f}, hint);  // from the start: the nearest segment near the start wins
  hint = 0;
  for (size_t i = 0; i + 1 < road.Samples().size(); ++i)
    if (road.Samples()[i].at == glm::vec2(20.0f, 60.0f)) hint = i;
  ASSERT_GT(hint, 0u);
  float off = 0.0f;
  const float s = road.Track({7.0f, 58.0f}, hint, &off);
  EXPECT_NEAR(road.At(s).x, 20.0f, 0.01f) << "jumped to the other leg";
  EXPECT_NEAR(off, 13.0f, 0.01f);
  EXPECT_GT(s, onWayDown);  // and moved on down the road
}

TEST(Road, CurvatureIsNoneOnTheStraightAndOneOverTheRadiusInTheBend) {
  const Road road = Hairpin();
  EXPECT_NEAR(road.Curvature(50.0f), 0.0f, 1e-4f);
  EXPECT_NEAR(road.Curvature(100.0f + 3.14159265f * 5.0f), 0.1f, 0.01f);
}

// A curve through control points: samples 2 m apart with their heights, a
// bridge's width on the samples over it (the first bridge wins where two
// overlap), and checkpoints found by their distance along.
TEST(Road, ThroughControlPointsCarriesHeightsBridgesAndCheckpoints) {
  Road road = Road::Through({{0.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 5.0f}, {0.0f, 200.0f, 5.0f}}, 9.0f);
  EXPECT_NEAR(road.Length(), 200.0f, 0.5f);
  for (size_t i = 1; i < road.Samples().size(); ++i)
    EXPECT_LE(road.Samples()[i].s - road.Samples()[i - 1].s, 2.0f + 1e-4f);
  EXPECT_NEAR(road.At(100.0f).y, 5.0f, 0.05f);
  road.AddBridge({40.0f, 60.0f, 6.0f});
  road.AddBridge({50.0f, 70.0f, 0.0f});
  for (const Road::Sample& q : road.Samples()) {
    const float want = q.s >= 40.0f && q.s <= 60.0f ? 6.0f : 9.0f;
    EXPECT_EQ(q.width, want) << "at " << q.s;
  }
  EXPECT_EQ(road.BridgeAt(65.0f), &road.Bridges()[1]);
  EXPECT_EQ(road.BridgeAt(80.0f), nullptr);
  road.AddCheckpoint(120.0f);
  ASSERT_TRUE(road.CheckpointAt(0));
  EXPECT_NEAR(road.CheckpointAt(0)->z, 120.0f, 0.05f);
  EXPECT_FALSE(road.CheckpointAt(1));
}

}  // namespace
