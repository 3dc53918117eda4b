// The autopilot's reading of a road: distances along it, the nearest point
// when the road doubles back on itself (a hairpin's two legs side by side),
// the cheap per-frame tracking that keeps to the leg the truck is on, and
// how sharply it bends.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/autopilot.h"

namespace {

using gameplay::AutopilotRoad;

// Up the Z axis for 100 m, round a half circle of radius 10 m, and back down x = 20: every 2 m or so.
AutopilotRoad Hairpin() {
  std::vector<glm::vec2> points;
  for (float z = 0.0f; z < 100.0f; z += 2.0f) points.push_back({0.0f, z});
  for (int i = 0; i <= 16; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / 16.0f;
    points.push_back({10.0f - 10.0f * std::cos(a), 100.0f + 10.0f * std::sin(a)});
  }
  for (float z = 98.0f; z >= 0.0f; z -= 2.0f) points.push_back({20.0f, z});
  return AutopilotRoad(points);
}

TEST(AutopilotRoad, MeasuresDistanceAlongItAndGivesPointsAndDirections) {
  const AutopilotRoad road = Hairpin();
  const float turn = 3.14159265f * 10.0f;
  EXPECT_NEAR(road.Length(), 98.0f + 2.0f + turn + 2.0f + 98.0f, 0.2f);
  EXPECT_NEAR(road.At(50.0f).y, 50.0f, 1e-3f);
  EXPECT_NEAR(road.Direction(50.0f).y, 1.0f, 1e-3f);
  const glm::vec2 down = road.At(100.0f + turn + 30.0f);
  EXPECT_NEAR(down.x, 20.0f, 0.05f);
  EXPECT_NEAR(down.y, 70.0f, 0.3f);
  EXPECT_NEAR(road.Direction(100.0f + turn + 30.0f).y, -1.0f, 1e-3f);
  // Off either end, the ends.
  EXPECT_EQ(road.At(-5.0f), road.Points().front());
  EXPECT_EQ(road.At(1e6f), road.Points().back());
}

TEST(AutopilotRoad, BetweenTwoLegsTheSearchFromAPointOnFindsTheLaterLeg) {
  const AutopilotRoad road = Hairpin();
  const glm::vec2 between{9.0f, 50.0f};  // 9 m from the way up, 11 m from the way down
  float off = 0.0f;
  EXPECT_NEAR(road.Project(between, 0.0f, &off), 50.0f, 0.01f);
  EXPECT_NEAR(off, 9.0f, 0.01f);
  // A checkpoint placed after one at the top of the climb belongs to the way down.
  const float later = road.Project(between, 110.0f, &off);
  EXPECT_NEAR(road.At(later).x, 20.0f, 0.01f);
  EXPECT_NEAR(off, 11.0f, 0.01f);
}

TEST(AutopilotRoad, TrackingKeepsToTheLegTheTruckIsOn) {
  const AutopilotRoad road = Hairpin();
  // A truck on the way down, pushed well over towards the other leg.
  size_t hint = 0;
  const float onWayDown = road.Project({20.0f, 60.0f}, 110.0f);
  road.Track({20.0f, 60.0f}, hint);  // from the start: the nearest segment near the start wins
  hint = 0;
  for (size_t i = 0; i + 1 < road.Points().size(); ++i)
    if (road.Points()[i] == glm::vec2(20.0f, 60.0f)) hint = i;
  ASSERT_GT(hint, 0u);
  float off = 0.0f;
  const float s = road.Track({7.0f, 58.0f}, hint, &off);
  EXPECT_NEAR(road.At(s).x, 20.0f, 0.01f) << "jumped to the other leg";
  EXPECT_NEAR(off, 13.0f, 0.01f);
  EXPECT_GT(s, onWayDown);  // and moved on down the road
}

TEST(AutopilotRoad, CurvatureIsNoneOnTheStraightAndOneOverTheRadiusInTheBend) {
  const AutopilotRoad road = Hairpin();
  EXPECT_NEAR(road.Curvature(50.0f), 0.0f, 1e-4f);
  EXPECT_NEAR(road.Curvature(100.0f + 3.14159265f * 5.0f), 0.1f, 0.01f);
}

}  // namespace
