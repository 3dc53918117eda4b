// CPU mesh building.
#include "runtime/render/meshes.h"

#include <algorithm>
#include <cmath>

#include "engine/terrain.h"

namespace runtime {
namespace {

constexpr float kPi = 3.14159265358979f;

void PutColor(uint8_t out[4], const glm::vec3& c) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  out[3] = 255;
}

// A cheap repeatable hash of a grid point, 0..1, for colour variation.
float Hash(int x, int z) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

glm::vec3 NormalAt(const engine::Terrain& t, int ix, int iz) {
  const float s = t.Spacing();
  const float dx = t.At(ix + 1, iz) - t.At(ix - 1, iz);
  const float dz = t.At(ix, iz + 1) - t.At(ix, iz - 1);
  return glm::normalize(glm::vec3(-dx, 2.0f * s, -dz));
}

// Grass, darker in hollows and paler on heights, turning to rock on steep slopes.
glm::vec3 GroundColor(const engine::Terrain& t, int ix, int iz, const glm::vec3& normal) {
  const glm::vec3 grass(t.grassColor);
  const float h = t.At(ix, iz);
  const float variation = 0.88f + 0.2f * Hash(ix, iz);
  glm::vec3 c = grass * variation;
  c = glm::mix(c, c * glm::vec3(1.12f, 1.08f, 0.85f), std::clamp(h / 45.0f, 0.0f, 1.0f));
  const glm::vec3 rock(t.rockColor);
  const float steep = std::clamp((0.88f - normal.y) / 0.18f, 0.0f, 1.0f);
  return glm::mix(c, rock * (0.9f + 0.15f * Hash(iz, ix)), steep);
}

glm::vec2 Perpendicular(const glm::vec2& d) { return {-d.y, d.x}; }

// Route points every `step` metres along the terrain's road polyline.
std::vector<glm::vec2> Resample(const std::vector<glm::vec2>& route, float step) {
  std::vector<glm::vec2> out;
  if (route.size() < 2) return out;
  out.push_back(route.front());
  float carry = 0.0f;
  for (size_t i = 1; i < route.size(); ++i) {
    const glm::vec2 a = route[i - 1], b = route[i];
    const float length = glm::distance(a, b);
    if (length <= 1e-4f) continue;
    float at = step - carry;
    while (at <= length) {
      out.push_back(a + (b - a) * (at / length));
      at += step;
    }
    carry = length - (at - step);
  }
  if (glm::distance(out.back(), route.back()) > 0.05f) out.push_back(route.back());
  return out;
}

// The terrain's road's centre line in the terrain's own X, Z.
std::vector<glm::vec2> RoadLine(const engine::Terrain& t) {
  std::vector<glm::vec2> line;
  if (!t.road) return line;
  for (const engine::Road::Sample& q : t.road->Samples()) line.push_back(t.RoadPoint(q));
  return line;
}

}  // namespace

MeshData UnitBox() {
  MeshData m;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // Two axes across the face, chosen so the corners wind counter-clockwise seen from outside.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 v = glm::cross(n, u);
    const auto base = static_cast<uint16_t>(m.vertices.size());
    const glm::vec3 corners[4] = {n - u - v, n + u - v, n + u + v, n - u + v};
    for (const glm::vec3& c : corners) m.vertices.push_back({c * 0.5f, n});
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
  }
  return m;
}

MeshData UnitCylinder(int segments) {
  MeshData m;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 n(0.0f, std::cos(a), std::sin(a));
    m.vertices.push_back({glm::vec3(-0.5f, 0.0f, 0.0f) + n * 0.5f, n});
    m.vertices.push_back({glm::vec3(0.5f, 0.0f, 0.0f) + n * 0.5f, n});
  }
  for (int i = 0; i < segments; ++i) {
    const auto a = static_cast<uint16_t>(2 * i), b = static_cast<uint16_t>(2 * i + 1);
    const auto c = static_cast<uint16_t>(2 * i + 2), d = static_cast<uint16_t>(2 * i + 3);
    for (uint16_t k : {a, c, b, b, c, d}) m.indices.push_back(k);
  }
  for (float side : {-1.0f, 1.0f}) {
    const glm::vec3 n(side, 0.0f, 0.0f);
    const auto center = static_cast<uint16_t>(m.vertices.size());
    m.vertices.push_back({n * 0.5f, n});
    for (int i = 0; i <= segments; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      m.vertices.push_back({glm::vec3(side * 0.5f, 0.5f * std::cos(a), 0.5f * std::sin(a)), n});
    }
    for (int i = 0; i < segments; ++i) {
      const auto p = static_cast<uint16_t>(center + 1 + i), q = static_cast<uint16_t>(center + 2 + i);
      if (side > 0.0f) {
        for (uint16_t k : {center, p, q}) m.indices.push_back(k);
      } else {
        for (uint16_t k : {center, q, p}) m.indices.push_back(k);
      }
    }
  }
  return m;
}

MeshData UnitSphere(int segments, int rings) {
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    const float polar = kPi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float around = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const glm::vec3 n(std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around));
      m.vertices.push_back({n * 0.5f, n});
    }
  }
  const int row = segments + 1;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const auto a = static_cast<uint16_t>(r * row + s), b = static_cast<uint16_t>(r * row + s + 1);
      const auto c = static_cast<uint16_t>((r + 1) * row + s), d = static_cast<uint16_t>((r + 1) * row + s + 1);
      // The rows at the poles have one triangle per side; the other would have no area.
      if (r > 0)
        for (uint16_t k : {a, b, c}) m.indices.push_back(k);
      if (r < rings - 1)
        for (uint16_t k : {b, d, c}) m.indices.push_back(k);
    }
  return m;
}

namespace {

// A chunk's own block of vertices: `width` x `depth` cells, row by row along +Z.
struct Block {
  uint32_t base = 0;
  int width = 0, depth = 0;
  uint32_t At(int x, int z) const { return base + static_cast<uint32_t>(z * (width + 1) + x); }
};

// A chunk in cells of two grid steps a side, wound like the fine cells (the order
// a, c, d, b around a cell). A cell on the chunk's rim keeps the grid points
// between its corners on that side.
void AddCoarseChunk(std::vector<uint32_t>& indices, const Block& b) {
  for (int z = 0; z < b.depth; z += 2)
    for (int x = 0; x < b.width; x += 2) {
      const bool left = x == 0, right = x + 2 == b.width, top = z == 0, bottom = z + 2 == b.depth;
      if (!left && !right && !top && !bottom) {
        const uint32_t a = b.At(x, z), bb = b.At(x + 2, z), c = b.At(x, z + 2), d = b.At(x + 2, z + 2);
        for (uint32_t k : {a, c, bb, bb, c, d}) indices.push_back(k);
        continue;
      }
      // Corners and rim points in winding order, fanned out from the first rim point
      // (no triangle of the fan has all three corners on one side).
      uint32_t ring[8];
      int n = 0, from = -1;
      const auto rim = [&](uint32_t k) {
        if (from < 0) from = n;
        ring[n++] = k;
      };
      ring[n++] = b.At(x, z);
      if (left) rim(b.At(x, z + 1));
      ring[n++] = b.At(x, z + 2);
      if (bottom) rim(b.At(x + 1, z + 2));
      ring[n++] = b.At(x + 2, z + 2);
      if (right) rim(b.At(x + 2, z + 1));
      ring[n++] = b.At(x + 2, z);
      if (top) rim(b.At(x + 1, z));
      for (int i = 1; i + 1 < n; ++i)
        for (uint32_t k : {ring[from], ring[(from + i) % n], ring[(from + i + 1) % n]}) indices.push_back(k);
    }
}

// Which chunks (row by row, `perSide` a side) lie within reach of the road:
// its half width and two grid steps to spare.
std::vector<bool> ChunksNearRoad(const engine::Terrain& t, int chunkCells, int perSide) {
  std::vector<bool> near(static_cast<size_t>(perSide) * static_cast<size_t>(perSide), false);
  const std::vector<glm::vec2> line = RoadLine(t);
  if (line.empty()) return near;
  const float spacing = t.Spacing(), half = t.size * 0.5f, chunkSize = spacing * static_cast<float>(chunkCells);
  float widest = t.road->Width();
  for (const engine::Road::Sample& q : t.road->Samples()) widest = std::max(widest, q.width);
  const float reach = widest * 0.5f + 2.0f * spacing;
  const auto mark = [&](const glm::vec2& p) {
    const auto first = [&](float v) { return std::clamp(static_cast<int>(std::floor((v - reach + half) / chunkSize)), 0, perSide - 1); };
    const auto last = [&](float v) { return std::clamp(static_cast<int>(std::floor((v + reach + half) / chunkSize)), 0, perSide - 1); };
    for (int z = first(p.y); z <= last(p.y); ++z)
      for (int x = first(p.x); x <= last(p.x); ++x) near[static_cast<size_t>(z * perSide + x)] = true;
  };
  mark(line.front());
  for (size_t i = 1; i < line.size(); ++i) {
    const glm::vec2 a = line[i - 1], b = line[i];
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / spacing)));
    for (int s = 1; s <= steps; ++s) mark(glm::mix(a, b, static_cast<float>(s) / static_cast<float>(steps)));
  }
  return near;
}

}  // namespace

TerrainMesh BuildTerrainMesh(const engine::Terrain& t, int chunkCells) {
  TerrainMesh mesh;
  const int n = t.resolution;
  if (n < 2 || t.heights.size() != static_cast<size_t>(n) * static_cast<size_t>(n)) return mesh;
  const float spacing = t.Spacing(), half = t.size * 0.5f;
  const int cells = n - 1;
  chunkCells = std::max(chunkCells, 1);
  std::vector<Block> blocks;  // each chunk's vertices, as the coarse pass needs them
  // Each chunk has its own block of vertices (its edges repeated in the next), so drawing a
  // chunk touches only its own: a software renderer shades every vertex in a draw's index range.
  for (int cz = 0; cz < cells; cz += chunkCells)
    for (int cx = 0; cx < cells; cx += chunkCells) {
      const int endZ = std::min(cz + chunkCells, cells), endX = std::min(cx + chunkCells, cells);
      const int row = endX - cx + 1;
      const auto base = static_cast<uint32_t>(mesh.vertices.size());
      TerrainChunk chunk;
      chunk.firstIndex = static_cast<uint32_t>(mesh.indices.size());
      chunk.boundsMin = glm::vec3(1e9f);
      chunk.boundsMax = glm::vec3(-1e9f);
      for (int iz = cz; iz <= endZ; ++iz)
        for (int ix = cx; ix <= endX; ++ix) {
          ColorVertex v{};
          v.position = {static_cast<float>(ix) * spacing - half, t.At(ix, iz), static_cast<float>(iz) * spacing - half};
          v.normal = NormalAt(t, ix, iz);
          PutColor(v.color, GroundColor(t, ix, iz, v.normal));
          mesh.vertices.push_back(v);
          chunk.boundsMin = glm::min(chunk.boundsMin, v.position);
          chunk.boundsMax = glm::max(chunk.boundsMax, v.position);
        }
      for (int iz = 0; iz < endZ - cz; ++iz)
        for (int ix = 0; ix < endX - cx; ++ix) {
          const auto a = base + static_cast<uint32_t>(iz * row + ix), b = a + 1;
          const auto c = base + static_cast<uint32_t>((iz + 1) * row + ix), d = c + 1;
          for (uint32_t k : {a, c, b, b, c, d}) mesh.indices.push_back(k);
        }
      chunk.indexCount = static_cast<uint32_t>(mesh.indices.size()) - chunk.firstIndex;
      mesh.chunks.push_back(chunk);
      blocks.push_back({base, endX - cx, endZ - cz});
    }

  const std::vector<bool> onRoad = ChunksNearRoad(t, chunkCells, (cells + chunkCells - 1) / chunkCells);
  for (size_t k = 0; k < mesh.chunks.size(); ++k) {
    const Block& b = blocks[k];
    if (onRoad[k] || b.width % 2 || b.depth % 2 || b.width < 4 || b.depth < 4) continue;
    TerrainChunk& chunk = mesh.chunks[k];
    chunk.coarseFirstIndex = static_cast<uint32_t>(mesh.indices.size());
    AddCoarseChunk(mesh.indices, b);
    chunk.coarseIndexCount = static_cast<uint32_t>(mesh.indices.size()) - chunk.coarseFirstIndex;
  }
  return mesh;
}

TerrainMesh BuildRoadMesh(const engine::Terrain& t) {
  TerrainMesh mesh;
  // The road's own samples, a couple of metres apart, with their heights and widths.
  const std::vector<glm::vec2> path = RoadLine(t);
  if (path.size() < 2) return mesh;
  const std::vector<engine::Road::Sample>& samples = t.road->Samples();
  const float halfWidth = t.road->Width() * 0.5f;
  // The surface under a point of the path: the ground, or the road's own height where it runs above it.
  const auto surface = [&](size_t i, const glm::vec2& p) { return std::max(t.HeightAt(p.x, p.y), samples[i].height); };
  // Offsets across the road scale with its width at that point (edge lines keep to the edges).
  const auto across = [&](size_t i, float offset) {
    const float half = samples[i].width * 0.5f;
    const float edge = std::abs(offset) >= halfWidth - 0.6f ? half - halfWidth : 0.0f;
    return offset + (offset < 0.0f ? -edge : edge);
  };
  const glm::vec3 asphalt(t.roadColor);
  const glm::vec3 gravel(0.52f, 0.47f, 0.38f), paint(0.93f, 0.92f, 0.86f), centre(0.96f, 0.8f, 0.22f);

  // One strip between two offsets across the road, over `from`..`to` of the path.
  auto strip = [&](float left, float right, float lift, const glm::vec3& color, size_t from, size_t to) {
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t i = from; i <= to; ++i) {
      const glm::vec2 ahead = path[std::min(i + 1, path.size() - 1)] - path[i > 0 ? i - 1 : 0];
      const glm::vec2 side = Perpendicular(glm::normalize(ahead));
      for (float offset : {left, right}) {
        const glm::vec2 p = path[i] + side * across(i, offset);
        ColorVertex v{};
        v.position = {p.x, surface(i, p) + lift, p.y};
        v.normal = {0.0f, 1.0f, 0.0f};
        PutColor(v.color, color);
        mesh.vertices.push_back(v);
      }
    }
    for (uint32_t i = 0; i + 1 <= static_cast<uint32_t>(to - from); ++i) {
      const uint32_t a = base + 2 * i, b = a + 1, c = a + 2, d = a + 3;
      for (uint32_t k : {a, b, c, b, d, c}) mesh.indices.push_back(k);
    }
  };
  // In pieces of about 100 m, each with its bounds, so the renderer culls the road as it does the ground.
  constexpr size_t kPiece = 50;
  for (size_t from = 0; from + 1 < path.size(); from += kPiece) {
    const size_t to = std::min(from + kPiece, path.size() - 1);
    TerrainChunk chunk;
    chunk.firstIndex = static_cast<uint32_t>(mesh.indices.size());
    const size_t firstVertex = mesh.vertices.size();
    // Each strip lies beside the next rather than under it: less to draw twice.
    strip(-halfWidth - 1.4f, -halfWidth, 0.04f, gravel, from, to);
    strip(halfWidth, halfWidth + 1.4f, 0.04f, gravel, from, to);
    strip(-halfWidth, halfWidth, 0.07f, asphalt, from, to);
    strip(-halfWidth + 0.3f, -halfWidth + 0.5f, 0.09f, paint, from, to);
    strip(halfWidth - 0.5f, halfWidth - 0.3f, 0.09f, paint, from, to);
    for (size_t i = from; i + 2 <= to; i += 4) strip(-0.12f, 0.12f, 0.09f, centre, i, i + 2);  // 4 m dash, 4 m gap
    chunk.indexCount = static_cast<uint32_t>(mesh.indices.size()) - chunk.firstIndex;
    chunk.boundsMin = glm::vec3(1e9f);
    chunk.boundsMax = glm::vec3(-1e9f);
    for (size_t v = firstVertex; v < mesh.vertices.size(); ++v) {
      chunk.boundsMin = glm::min(chunk.boundsMin, mesh.vertices[v].position);
      chunk.boundsMax = glm::max(chunk.boundsMax, mesh.vertices[v].position);
    }
    mesh.chunks.push_back(chunk);
  }
  return mesh;
}

std::vector<uint8_t> BuildMapImage(const engine::Terrain& t, int size) {
  std::vector<uint8_t> image(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  const float metresPerPixel = t.size / static_cast<float>(size);
  const float half = t.size * 0.5f;
  const glm::vec3 light = glm::normalize(glm::vec3(0.5f, 1.0f, 0.4f));
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      const float x = (static_cast<float>(px) + 0.5f) * metresPerPixel - half;
      const float z = (static_cast<float>(py) + 0.5f) * metresPerPixel - half;
      const float h = t.HeightAt(x, z);
      const float dx = t.HeightAt(x + metresPerPixel, z) - t.HeightAt(x - metresPerPixel, z);
      const float dz = t.HeightAt(x, z + metresPerPixel) - t.HeightAt(x, z - metresPerPixel);
      const glm::vec3 n = glm::normalize(glm::vec3(-dx, 2.0f * metresPerPixel, -dz));
      glm::vec3 c = glm::vec3(t.grassColor) * (0.75f + 0.45f * std::max(glm::dot(n, light), 0.0f));
      c = glm::mix(c, glm::vec3(0.55f, 0.52f, 0.45f), std::clamp((h - 18.0f) / 40.0f, 0.0f, 0.6f));
      PutColor(&image[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4], c);
    }
  // The road: stamped along its route, an outline first and the surface over it.
  const std::vector<glm::vec2> path = Resample(RoadLine(t), metresPerPixel * 0.5f);
  const float halfWidth = std::max((t.road ? t.road->Width() : 0.0f) * 0.5f, metresPerPixel);
  for (int pass = 0; pass < 2; ++pass) {
    const float radius = (pass == 0 ? halfWidth + 1.5f * metresPerPixel : halfWidth) / metresPerPixel;
    const glm::vec3 color = pass == 0 ? glm::vec3(0.2f, 0.2f, 0.2f) : glm::vec3(0.86f, 0.84f, 0.78f);
    for (const glm::vec2& p : path) {
      const float cx = (p.x + half) / metresPerPixel, cy = (p.y + half) / metresPerPixel;
      for (int py = static_cast<int>(cy - radius); py <= static_cast<int>(cy + radius) + 1; ++py)
        for (int px = static_cast<int>(cx - radius); px <= static_cast<int>(cx + radius) + 1; ++px) {
          if (px < 0 || py < 0 || px >= size || py >= size) continue;
          const float ddx = static_cast<float>(px) + 0.5f - cx, ddy = static_cast<float>(py) + 0.5f - cy;
          if (ddx * ddx + ddy * ddy > radius * radius) continue;
          PutColor(&image[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4], color);
        }
    }
  }
  return image;
}

}  // namespace runtime
