// Road: one level's road, made once when the level is read and shared by
// everything that follows it (the terrain that draws it, the corner map,
// the autopilot, the script commands). The centre line is sampled every
// couple of metres in the level's X, Z, each sample with its surface height,
// its width (narrower on a bridge) and its distance along the road; the road
// also holds its bridge spans and its checkpoints' distances along it.
// Immutable once the level is built: hand it around as a shared pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Road {
 public:
  struct Sample {
    glm::vec2 at{0.0f};   // level X, Z
    float height = 0.0f;  // metres
    float s = 0.0f;       // metres along the road from its start
    float width = 0.0f;   // metres across here
  };
  struct Near {
    size_t index;         // nearest sample
    float distance;       // metres from the centre line, on the ground plane
  };
  struct Span {
    float from = 0.0f, to = 0.0f;  // metres along the road
    float width = 0.0f;            // a bridge's deck between its rails; 0: the road's width
  };

  Road() = default;
  // A centripetal Catmull-Rom curve through `points` (x, z, height), sampled every 2 m.
  static Road Through(const std::vector<glm::vec3>& points, float width);
  // A line as given, point by point (points closer than 1 cm dropped), at `heights` (one a point; none: 0).
  static Road Along(const std::vector<glm::vec2>& points, float width, const std::vector<float>& heights = {});

  // A bridge over `span`: samples on it take its width. Spans are added in order along the road.
  void AddBridge(const Span& span);
  // The next checkpoint, `along` metres down the road.
  void AddCheckpoint(float along) { checkpoints.push_back(along); }

  bool Empty() const { return samples.size() < 2; }
  const std::vector<Sample>& Samples() const { return samples; }
  float Length() const { return samples.empty() ? 0.0f : samples.back().s; }
  float Width() const { return width; }
  const std::vector<Span>& Bridges() const { return bridges; }
  // The bridge whose span holds `s`, if any.
  const Span* BridgeAt(float s) const;
  const std::vector<float>& Checkpoints() const { return checkpoints; }
  // Where checkpoint `k` (0-based) stands on the centre line, with its height; nullopt past the last.
  std::optional<glm::vec3> CheckpointAt(size_t k) const;

  // The point `s` metres along (clamped to the road), with its height: (x, height, z).
  glm::vec3 At(float s) const;
  // Direction of travel at `s`, on the ground plane.
  glm::vec2 Direction(float s) const;
  // The nearest bit of the centre line within `radius` metres, if any.
  std::optional<Near> Nearest(glm::vec2 p, float radius) const;
  // Metres along of the nearest point of the centre line to `p`, looking
  // only from `from` metres on; `distance` gets how far off the line `p` is.
  float Project(glm::vec2 p, float from, float* distance = nullptr) const;
  // The same, searching only the segments from `hint` (a segment index,
  // updated) a few back to a few dozen ahead: the cheap per-frame form.
  float Track(glm::vec2 p, size_t& hint, float* distance = nullptr) const;
  // How sharply the road bends at `s`: 1 / radius, over about 12 m.
  float Curvature(float s) const;
  // Steepest grade (rise over run) over any 20 m, and the tightest radius of any 20 m arc.
  float MaxGrade() const;
  float MinRadius() const;

 private:
  void Index();
  size_t IndexAt(float s) const;
  size_t SegmentAt(float s) const;
  float ProjectOnSegment(size_t i, glm::vec2 p, float& dist2) const;

  std::vector<Sample> samples;
  float width = 9.0f;
  std::vector<Span> bridges;
  std::vector<float> checkpoints;
  // Samples bucketed on a grid of cells, for the nearest-point question.
  float cell = 16.0f;
  glm::ivec2 origin{0}, cells{0};
  std::vector<std::vector<uint32_t>> buckets;
};

}  // namespace engine
