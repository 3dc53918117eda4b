// Frame statistics: the median, 99th percentile and worst of a run's
// frame times, for the window's --report-frame-times.
#pragma once

#include <cstddef>
#include <vector>

namespace runtime {

struct FrameStats {
  size_t count = 0;
  double median = 0.0;
  double p99 = 0.0;  // the nearest-rank 99th percentile
  double worst = 0.0;
};

FrameStats Summarize(std::vector<double> samples);

}  // namespace runtime
