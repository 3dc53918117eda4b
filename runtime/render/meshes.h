// Meshes built on the CPU for the renderer: the three unit primitives
// that every MeshRenderer is drawn with (instanced), the terrain in
// square chunks that can be culled one by one, the road laid along the
// terrain's route, and the top-down picture of a terrain for the minimap.
// Depends on engine/terrain.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {
class Terrain;
}

namespace runtime {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

// Unit shapes spanning -0.5..0.5: a box, a cylinder along X, a sphere.
MeshData UnitBox();
MeshData UnitCylinder(int segments);
MeshData UnitSphere(int segments, int rings);

struct ColorVertex {
  glm::vec3 position;  // terrain-local metres
  glm::vec3 normal;
  uint8_t color[4];
};

struct TerrainChunk {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  // The same ground from every other grid point, for far away; its rim keeps every
  // point, so it meets a finer neighbour without a gap. A chunk the road crosses
  // (or too small to halve) has none: coarser ground could rise through the road.
  uint32_t coarseFirstIndex = 0;
  uint32_t coarseIndexCount = 0;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  // terrain-local
};

struct TerrainMesh {
  std::vector<ColorVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<TerrainChunk> chunks;
};

// The height field as a grid mesh, coloured by slope and height, in
// chunks of `chunkCells` cells a side. The index list holds every chunk's
// full-detail triangles first, then the coarse ones, each block in chunk
// order, so neighbouring chunks of one detail draw as one run.
TerrainMesh BuildTerrainMesh(const engine::Terrain& terrain, int chunkCells = 16);
// The road along the terrain's route: asphalt, gravel shoulders, edge
// lines and a dashed centre line, as one indexed triangle list.
TerrainMesh BuildRoadMesh(const engine::Terrain& terrain);

// The terrain seen from above, `size` x `size` RGBA pixels; row 0 is the
// terrain's -Z edge, column 0 its -X edge.
std::vector<uint8_t> BuildMapImage(const engine::Terrain& terrain, int size);

}  // namespace runtime
