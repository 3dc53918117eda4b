// Road: sampling, the nearest-point questions and the road's shape.
#include "engine/road.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Builds a road's centre line as samples ordered by distance along it, and answers questions about
// it. Through and Along fill the samples and finish with Index, which puts sample numbers into a
// ground grid that Nearest reads. Questions by distance go through the binary searches IndexAt and
// SegmentAt; Project and Track turn a point back into a distance through ProjectOnSegment.
// Curvature, MaxGrade and MinRadius measure shape by probing At or Direction.
constexpr float kSampleStep = 2.0f;  // metres between road samples

// Blends the four points in three rounds of linear interpolation over the knots. The curve runs
// from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape it.
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t) {
  // Centripetal parameterisation (alpha 0.5): no loops or cusps on uneven spacing.
  const auto knot = [](const glm::vec3& a, const glm::vec3& b) {
    // The floor keeps coincident points from making a zero knot interval, which the blends below
    // divide by.
    return std::max(std::sqrt(glm::distance(a, b)), 1e-3f);
  };
  const float t0 = 0.0f, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  const float u = t1 + (t2 - t1) * t;
  const glm::vec3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
  const glm::vec3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
  const glm::vec3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
  const glm::vec3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
  const glm::vec3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
  return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

}  // namespace

Road Road::Through(const std::vector<glm::vec3>& points, float roadWidth) {
  Road road;
  road.width = roadWidth;
  if (points.size() < 2) return road;
  // The curve in (x, height, z), densely, then every kSampleStep metres of ground distance.
  std::vector<glm::vec3> p;
  for (const glm::vec3& q : points) p.push_back({q.x, q.z, q.y});
  std::vector<glm::vec3> dense;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    // An end point has no outer neighbour, so one is mirrored: ends at x = 0 and 10 give a phantom
    // at -10.
    const glm::vec3 p0 = i > 0 ? p[i - 1] : p[0] * 2.0f - p[1];
    const glm::vec3 p3 = i + 2 < p.size() ? p[i + 2] : p[i + 1] * 2.0f - p[i];
    // Pieces of about half a metre, at least two: points 3 m apart give 6.
    const int steps = std::max(2, static_cast<int>(std::ceil(glm::distance(p[i], p[i + 1]) / 0.5f)));
    for (int k = 0; k < steps; ++k)
      dense.push_back(CatmullRom(p0, p[i], p[i + 1], p3, static_cast<float>(k) / static_cast<float>(steps)));
  }
  // Each span stops short of t = 1, where the next one begins, so the final point is added here.
  dense.push_back(p.back());
  std::vector<Sample>& samples = road.samples;
  samples.push_back({{dense[0].x, dense[0].z}, dense[0].y, 0.0f, roadWidth});
  float s = 0.0f, next = kSampleStep;
  for (size_t i = 1; i < dense.size(); ++i) {
    const glm::vec2 a{dense[i - 1].x, dense[i - 1].z}, b{dense[i].x, dense[i].z};
    const float d = glm::distance(a, b);
    // One dense piece may hold several samples or none. With s = 1.8, d = 0.5 and next = 2, t is
    // 0.4 and the following sample is due at 4.
    while (d > 0.0f && s + d >= next) {
      const float t = (next - s) / d;
      samples.push_back({a + (b - a) * t, dense[i - 1].y + (dense[i].y - dense[i - 1].y) * t, next, roadWidth});
      next += kSampleStep;
    }
    s += d;
  }
  // Keeps the leftover end of the road, unless it is 5 cm or less.
  if (s - samples.back().s > 0.05f) samples.push_back({{dense.back().x, dense.back().z}, dense.back().y, s, roadWidth});
  road.Index();
  return road;
}

Road Road::Along(const std::vector<glm::vec2>& points, float roadWidth, const std::vector<float>& heights) {
  Road road;
  road.width = roadWidth;
  float s = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    // Points closer than 1 cm add nothing but zero-length segments.
    if (!road.samples.empty() && glm::distance(road.samples.back().at, points[i]) <= 0.01f) continue;
    if (!road.samples.empty()) s += glm::distance(road.samples.back().at, points[i]);
    // Heights are looked up by input position, so a dropped point drops its own height and the
    // rest stay matched.
    road.samples.push_back({points[i], i < heights.size() ? heights[i] : 0.0f, s, roadWidth});
  }
  road.Index();
  return road;
}

void Road::AddBridge(const Span& span) {
  // Added before the loop, because BridgeAt must be able to find the new span for the pointer
  // comparison to succeed.
  bridges.push_back(span);
  // A sample keeps the first bridge that holds it.
  for (Sample& q : samples)
    if (BridgeAt(q.s) == &bridges.back()) q.width = span.width > 0.0f ? span.width : width;
}

// Both ends of a span count as on it. The pointer is into the bridge list, so don't keep it across
// AddBridge.
const Road::Span* Road::BridgeAt(float s) const {
  for (const Span& span : bridges)
    if (s >= span.from && s <= span.to) return &span;
  return nullptr;
}

std::optional<glm::vec3> Road::CheckpointAt(size_t k) const {
  if (k >= checkpoints.size()) return std::nullopt;
  return At(checkpoints[k]);
}

void Road::Index() {
  buckets.clear();
  if (samples.empty()) return;
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const Sample& q : samples) {
    lo = glm::min(lo, q.at);
    hi = glm::max(hi, q.at);
  }
  origin = glm::ivec2(glm::floor(lo / cell));
  // Both end cells count, hence the + 1: x from -5 to 40 in 16 m cells covers cells -1 to 2, which
  // is 4.
  cells = glm::ivec2(glm::floor(hi / cell)) - origin + 1;
  buckets.assign(static_cast<size_t>(cells.x) * static_cast<size_t>(cells.y), {});
  for (uint32_t i = 0; i < samples.size(); ++i) {
    const glm::ivec2 c = glm::ivec2(glm::floor(samples[i].at / cell)) - origin;
    buckets[static_cast<size_t>(c.y) * static_cast<size_t>(cells.x) + static_cast<size_t>(c.x)].push_back(i);
  }
}

// First sample at or after s, or the last one when s is past the end.
size_t Road::IndexAt(float s) const {
  if (samples.empty()) return 0;
  const auto it = std::lower_bound(samples.begin(), samples.end(), s, [](const Sample& q, float v) { return q.s < v; });
  return static_cast<size_t>(std::min<std::ptrdiff_t>(it - samples.begin(), static_cast<std::ptrdiff_t>(samples.size()) - 1));
}

// Last sample at or before s, capped so that i + 1 exists. With samples at 0, 2 and 4, s = 3 gives
// 1 here but 2 from IndexAt.
size_t Road::SegmentAt(float s) const {
  if (samples.size() < 2) return 0;
  const auto it = std::upper_bound(samples.begin(), samples.end(), s, [](float v, const Sample& q) { return v < q.s; });
  const size_t i = it == samples.begin() ? 0 : static_cast<size_t>(it - samples.begin()) - 1;
  return std::min(i, samples.size() - 2);
}

glm::vec3 Road::At(float s) const {
  if (samples.empty()) return glm::vec3(0.0f);
  if (samples.size() == 1) return {samples[0].at.x, samples[0].height, samples[0].at.y};
  s = std::clamp(s, 0.0f, Length());
  // At least 1, so that the start of the road also has a sample before it to interpolate from.
  const size_t b = std::max<size_t>(IndexAt(s), 1);
  const Sample &p = samples[b - 1], &q = samples[b];
  const float t = q.s > p.s ? (s - p.s) / (q.s - p.s) : 0.0f;
  const glm::vec2 at = p.at + (q.at - p.at) * t;
  return {at.x, p.height + (q.height - p.height) * t, at.y};
}

// Taken across the neighbours on both sides of the sample, which smooths the heading at joints;
// coincident points fall back to +Z.
glm::vec2 Road::Direction(float s) const {
  if (samples.size() < 2) return {0.0f, 1.0f};
  const size_t i = IndexAt(s);
  const size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, samples.size() - 1);
  const glm::vec2 d = samples[b].at - samples[a].at;
  return glm::length(d) > 1e-5f ? glm::normalize(d) : glm::vec2(0.0f, 1.0f);
}

std::optional<Road::Near> Road::Nearest(glm::vec2 p, float radius) const {
  if (samples.empty()) return std::nullopt;
  const glm::ivec2 c0 = glm::ivec2(glm::floor((p - radius) / cell)) - origin;
  const glm::ivec2 c1 = glm::ivec2(glm::floor((p + radius) / cell)) - origin;
  std::optional<Near> best;
  // Starts at the radius and shrinks with each find, so one test serves as both range limit and
  // best so far.
  float bestSq = radius * radius;
  for (int y = std::max(c0.y, 0); y <= std::min(c1.y, cells.y - 1); ++y)
    for (int x = std::max(c0.x, 0); x <= std::min(c1.x, cells.x - 1); ++x)
      for (uint32_t i : buckets[static_cast<size_t>(y) * static_cast<size_t>(cells.x) + static_cast<size_t>(x)]) {
        const glm::vec2 d = samples[i].at - p;
        const float sq = glm::dot(d, d);
        if (sq <= bestSq) {
          bestSq = sq;
          best = Near{i, 0.0f};
        }
      }
  if (!best) return best;
  // Between the nearest sample and its neighbours the line is straight enough.
  float distance = std::sqrt(bestSq);
  // At the first sample the backward choice is the sample itself, and at the last the forward one
  // is out of range; the loop skips both.
  for (size_t j : {best->index > 0 ? best->index - 1 : best->index, best->index + 1}) {
    if (j >= samples.size() || j == best->index) continue;
    const glm::vec2 a = samples[best->index].at, b = samples[j].at;
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    distance = std::min(distance, glm::distance(p, a + ab * t));
  }
  best->distance = distance;
  return best;
}

// Needs sample i + 1 to exist. Returns metres along the road, clamped to the segment's ends, and
// puts the squared distance from the line in dist2.
float Road::ProjectOnSegment(size_t i, glm::vec2 p, float& dist2) const {
  const glm::vec2 a = samples[i].at, ab = samples[i + 1].at - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  const glm::vec2 d = a + ab * t - p;
  dist2 = glm::dot(d, d);
  return samples[i].s + t * (samples[i + 1].s - samples[i].s);
}

float Road::Project(glm::vec2 p, float from, float* distance) const {
  if (samples.size() < 2) {
    if (distance) *distance = samples.empty() ? 0.0f : glm::distance(samples.front().at, p);
    return 0.0f;
  }
  float best = -1.0f, bestDist2 = 0.0f;
  for (size_t i = SegmentAt(std::max(from, 0.0f)); i + 1 < samples.size(); ++i) {
    float d2 = 0.0f;
    // The first segment can begin before from, so its result is raised to from.
    const float s = std::max(ProjectOnSegment(i, p, d2), from);
    // A later segment must be clearly nearer to win, so near ties, as where the road crosses
    // itself, go to the earlier pass.
    if (best < 0.0f || d2 < bestDist2 - 1e-4f) {
      best = s;
      bestDist2 = d2;
    }
  }
  if (distance) *distance = std::sqrt(bestDist2);
  return std::max(best, 0.0f);
}

float Road::Track(glm::vec2 p, size_t& hint, float* distance) const {
  if (samples.size() < 2) return Project(p, 0.0f, distance);
  // A hint of 100 searches segments 92 to 139. The window follows the hint, so the hint must
  // already be near p.
  const size_t first = hint > 8 ? hint - 8 : 0;
  const size_t last = std::min(samples.size() - 1, hint + 40);
  float best = 0.0f, bestDist2 = -1.0f;
  for (size_t i = first; i < last; ++i) {
    float d2 = 0.0f;
    const float s = ProjectOnSegment(i, p, d2);
    if (bestDist2 < 0.0f || d2 < bestDist2) {
      best = s;
      bestDist2 = d2;
      hint = i;
    }
  }
  if (distance) *distance = std::sqrt(std::max(bestDist2, 0.0f));
  return best;
}

float Road::Curvature(float s) const {
  // The circle through the road 6 m back, here and 6 m on.
  constexpr float kHalf = 6.0f;
  // The window is cut at the road's ends and the middle point is taken from what remains: s = 2 on
  // a long road uses 0, 4 and 8.
  const float a = std::max(0.0f, s - kHalf), b = std::min(Length(), s + kHalf);
  if (b - a < 1.0f) return 0.0f;
  const auto flat = [&](float at) {
    const glm::vec3 q = At(at);
    return glm::vec2(q.x, q.z);
  };
  const glm::vec2 p = flat(a), q = flat((a + b) * 0.5f), r = flat(b);
  const glm::vec2 pq = q - p, qr = r - q, pr = r - p;
  const float sides = glm::length(pq) * glm::length(qr) * glm::length(pr);
  if (sides < 1e-6f) return 0.0f;
  // Twice the cross product over the product of the three sides is 1 / radius. Points (-10, 0),
  // (0, 10) and (10, 0) give 400 / 4000 = 0.1, a 10 m radius.
  return 2.0f * std::abs(pq.x * pr.y - pq.y * pr.x) / sides;
}

float Road::MaxGrade() const {
  float worst = 0.0f;
  // Climbs and descents count alike: 1 m over 20 m is 0.05. A road under 20 m gives 0.
  for (float s = 0.0f; s + 20.0f <= Length(); s += kSampleStep)
    worst = std::max(worst, std::abs(At(s + 20.0f).y - At(s).y) / 20.0f);
  return worst;
}

float Road::MinRadius() const {
  float tightest = 1e9f;
  for (float s = 0.0f; s + 20.0f <= Length(); s += kSampleStep) {
    const glm::vec2 a = Direction(s), b = Direction(s + 20.0f);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const float turn = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    // Radius is arc length over angle: a quarter turn in 20 m is about 12.7 m. Near-straight
    // stretches are skipped, so a straight road returns 1e9.
    if (turn > 1e-4f) tightest = std::min(tightest, 20.0f / turn);
  }
  return tightest;
}

}  // namespace engine
