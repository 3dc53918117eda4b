// The renderer's CPU meshes: every triangle faces the way its normals say
// (back faces are culled, so a wrongly wound face would vanish), terrain
// chunks cover the whole field, and the road lies on the ground.
#include <gtest/gtest.h>

#include "engine/terrain.h"
#include "runtime/render/meshes.h"

namespace {

template <class V, class I>
void ExpectOutwardWinding(const std::vector<V>& vertices, const std::vector<I>& indices, const char* what) {
  ASSERT_EQ(indices.size() % 3, 0u) << what;
  int wrong = 0;
  for (size_t t = 0; t < indices.size(); t += 3) {
    const V &a = vertices[indices[t]], &b = vertices[indices[t + 1]], &c = vertices[indices[t + 2]];
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::length(face) < 1e-9f) continue;  // a sliver at a sphere's pole
    wrong += glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f;
  }
  EXPECT_EQ(wrong, 0) << what;
}

TEST(Meshes, UnitShapesFaceOutwardsAndFillTheirUnitBox) {
  const struct {
    const char* name;
    runtime::MeshData mesh;
  } shapes[] = {{"box", runtime::UnitBox()}, {"cylinder", runtime::UnitCylinder(12)}, {"sphere", runtime::UnitSphere(10, 7)}};
  for (const auto& s : shapes) {
    ExpectOutwardWinding(s.mesh.vertices, s.mesh.indices, s.name);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : s.mesh.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_GT(glm::dot(v.position, v.normal), 0.0f) << s.name;  // normals point away from the centre
    }
    for (int k = 0; k < 3; ++k) {  // a low sphere's sides fall a little short of the box
      EXPECT_TRUE(lo[k] >= -0.5001f && lo[k] <= -0.45f) << s.name << " " << lo[k];
      EXPECT_TRUE(hi[k] <= 0.5001f && hi[k] >= 0.45f) << s.name << " " << hi[k];
    }
  }
}

TEST(Meshes, TerrainChunksCoverTheFieldAndTheRoadLiesOnIt) {
  engine::Terrain t;
  t.resolution = 33;
  t.size = 256.0f;
  t.heights.resize(33 * 33);
  for (int z = 0; z < 33; ++z)
    for (int x = 0; x < 33; ++x) t.heights[static_cast<size_t>(z * 33 + x)] = static_cast<float>(x) * 0.5f;  // a slope along X
  t.road = {{-60.0f, -60.0f}, {0.0f, 0.0f}, {60.0f, 30.0f}};

  const runtime::TerrainMesh ground = runtime::BuildTerrainMesh(t, 8);
  ExpectOutwardWinding(ground.vertices, ground.indices, "terrain");
  EXPECT_EQ(ground.chunks.size(), 16u);  // 32 cells a side in chunks of 8
  size_t covered = 0;
  for (const auto& c : ground.chunks) covered += c.indexCount;
  EXPECT_EQ(covered, ground.indices.size());
  EXPECT_EQ(ground.indices.size(), 32u * 32u * 6u);

  const runtime::TerrainMesh road = runtime::BuildRoadMesh(t);
  ASSERT_FALSE(road.indices.empty());
  ExpectOutwardWinding(road.vertices, road.indices, "road");
  for (const auto& v : road.vertices) {
    const float ground_ = t.HeightAt(v.position.x, v.position.z);
    EXPECT_GE(v.position.y, ground_);
    EXPECT_LT(v.position.y, ground_ + 0.2f);
  }
}

}  // namespace
