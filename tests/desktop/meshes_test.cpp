// The renderer's CPU meshes: every triangle faces the way its normals say
// (back faces are culled, so a wrongly wound face would vanish), terrain
// chunks cover the whole field (far ones also in coarse triangles that leave
// no gaps), and the road lies on the ground.
#include <gtest/gtest.h>

#include <set>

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

// Every chunk with coarse triangles: they cover its square once (their areas
// seen from above add up to it), face up, and use every grid point of its rim,
// so no gap opens against a full-detail neighbour. Chunks the road crosses have
// none; the coarse blocks follow the fine ones.
void ExpectCoarseChunksMeetTheirNeighbours(const engine::Terrain& t, const runtime::TerrainMesh& ground, int chunkCells) {
  const float chunkSize = t.Spacing() * static_cast<float>(chunkCells);
  size_t next = 0, coarseChunks = 0;
  for (const auto& c : ground.chunks) next = std::max<size_t>(next, c.firstIndex + c.indexCount);
  for (const auto& c : ground.chunks) {
    if (!c.coarseIndexCount) continue;
    ++coarseChunks;
    EXPECT_EQ(c.coarseFirstIndex, next);
    next += c.coarseIndexCount;
    EXPECT_LT(c.coarseIndexCount, c.indexCount / 2);
    const std::vector<uint32_t> tris(ground.indices.begin() + c.coarseFirstIndex,
                                     ground.indices.begin() + c.coarseFirstIndex + c.coarseIndexCount);
    ExpectOutwardWinding(ground.vertices, tris, "coarse terrain");
    double area = 0.0;
    std::set<uint32_t> used(tris.begin(), tris.end());
    for (size_t k = 0; k < tris.size(); k += 3) {
      const glm::vec3 &a = ground.vertices[tris[k]].position, &b = ground.vertices[tris[k + 1]].position,
                      &d = ground.vertices[tris[k + 2]].position;
      area += 0.5 * std::abs((b.x - a.x) * (d.z - a.z) - (b.z - a.z) * (d.x - a.x));
    }
    EXPECT_NEAR(area, chunkSize * chunkSize, 1e-2);
    for (uint32_t k = c.firstIndex; k < c.firstIndex + c.indexCount; ++k) {
      const glm::vec3& p = ground.vertices[ground.indices[k]].position;
      const bool rim = p.x == c.boundsMin.x || p.x == c.boundsMax.x || p.z == c.boundsMin.z || p.z == c.boundsMax.z;
      if (rim) {
        EXPECT_TRUE(used.count(ground.indices[k])) << "rim point " << p.x << ", " << p.z << " left out";
      }
    }
    // Away from the road: no road point on this chunk's square.
    for (const engine::Road::Sample& q : t.road->Samples())
      EXPECT_FALSE(q.at.x > c.boundsMin.x - 1.0f && q.at.x < c.boundsMax.x + 1.0f && q.at.y > c.boundsMin.z - 1.0f &&
                   q.at.y < c.boundsMax.z + 1.0f);
  }
  EXPECT_EQ(next, ground.indices.size());
  EXPECT_GT(coarseChunks, 0u);
  EXPECT_LT(coarseChunks, ground.chunks.size());  // the road's chunks keep full detail
}

TEST(Meshes, TerrainChunksCoverTheFieldAndTheRoadLiesOnIt) {
  engine::Terrain t;
  t.resolution = 33;
  t.size = 256.0f;
  t.heights.resize(33 * 33);
  for (int z = 0; z < 33; ++z)
    for (int x = 0; x < 33; ++x) t.heights[static_cast<size_t>(z * 33 + x)] = static_cast<float>(x) * 0.5f;  // a slope along X
  // At height 0, under the slope's ground everywhere: the road keeps to the ground.
  t.road = std::make_shared<const engine::Road>(
      engine::Road::Through({{-60.0f, -60.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {60.0f, 30.0f, 0.0f}}, 9.0f));

  const runtime::TerrainMesh ground = runtime::BuildTerrainMesh(t, 8);
  ExpectOutwardWinding(ground.vertices, ground.indices, "terrain");
  EXPECT_EQ(ground.chunks.size(), 16u);  // 32 cells a side in chunks of 8
  size_t covered = 0;
  for (const auto& c : ground.chunks) {
    EXPECT_EQ(c.firstIndex, covered);
    covered += c.indexCount;
  }
  EXPECT_EQ(covered, 32u * 32u * 6u);
  ExpectCoarseChunksMeetTheirNeighbours(t, ground, 8);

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

namespace {

// A road with its own heights: it rides above the ground where they say so
// (a bridge), keeps to its width there, and comes in pieces that together
// hold every triangle, each bounding its own.
TEST(Meshes, ASurveyedRoadRidesAtItsHeightsInCullablePieces) {
  engine::Terrain t;
  t.resolution = 65;
  t.size = 512.0f;
  t.heights.assign(65 * 65, 0.0f);
  std::vector<glm::vec2> line;
  std::vector<float> heights;
  for (int i = 0; i <= 200; ++i) {
    const float z = -200.0f + 2.0f * static_cast<float>(i);
    line.emplace_back(0.0f, z);
    heights.push_back(z > -20.0f && z < 20.0f ? 12.0f : 0.0f);
  }
  engine::Road bridged = engine::Road::Along(line, 9.0f, heights);
  bridged.AddBridge({181.0f, 219.0f, 6.0f});  // z from -19 to 19
  t.road = std::make_shared<const engine::Road>(bridged);
  const runtime::TerrainMesh road = runtime::BuildRoadMesh(t);
  ASSERT_GE(road.chunks.size(), 4u);
  size_t covered = 0;
  for (const auto& c : road.chunks) {
    EXPECT_EQ(c.firstIndex, covered);
    covered += c.indexCount;
    for (uint32_t k = c.firstIndex; k < c.firstIndex + c.indexCount; ++k) {
      const glm::vec3& p = road.vertices[road.indices[k]].position;
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, c.boundsMin)) && glm::all(glm::lessThanEqual(p, c.boundsMax)));
    }
  }
  EXPECT_EQ(covered, road.indices.size());
  ExpectOutwardWinding(road.vertices, road.indices, "road");
  for (const auto& v : road.vertices) {
    if (std::abs(v.position.z) < 15.0f) {
      EXPECT_NEAR(v.position.y, 12.05f, 0.1f);           // on the deck
      EXPECT_LE(std::abs(v.position.x), 3.0f + 1.45f);   // the narrow deck's asphalt and shoulders
    } else if (std::abs(v.position.z) > 30.0f) {
      EXPECT_LT(v.position.y, 0.2f);
    }
  }
}

}  // namespace
