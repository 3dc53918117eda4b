// Frame statistics.
#include "runtime/render/frame_stats.h"

#include <algorithm>
#include <cmath>

namespace runtime {

// Sorts its own copy of the samples and reads each figure by position; with no samples, every
// field stays zero.
FrameStats Summarize(std::vector<double> samples) {
  FrameStats stats;
  stats.count = samples.size();
  if (samples.empty()) return stats;
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  stats.median = n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
  // 150 samples give ceil(148.5) = 149, so index 148.
  const auto rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
  stats.p99 = samples[std::clamp<size_t>(rank, 1, n) - 1];
  stats.worst = samples.back();
  return stats;
}

}  // namespace runtime
