// Frame-time figures: median and nearest-rank 99th percentile.
#include <gtest/gtest.h>

#include "runtime/render/frame_stats.h"

namespace {

TEST(FrameStats, MedianPercentileAndWorst) {
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);  // unsorted on purpose
  // For 1 to 100 the median averages the middle pair, 50 and 51, to 50.5, and p99 is the 99th
  // sorted value. With three samples the rank ceil(2.97) is 3, so p99 equals the worst. No samples
  // give zeros.
  struct Case {
    std::vector<double> samples;
    double median, p99, worst;
  } cases[] = {
      {hundred, 50.5, 99.0, 100.0},
      {{5.0}, 5.0, 5.0, 5.0},
      {{1.0, 9.0, 3.0}, 3.0, 9.0, 9.0},
      {{}, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const runtime::FrameStats s = runtime::Summarize(c.samples);
    EXPECT_EQ(s.count, c.samples.size());
    EXPECT_DOUBLE_EQ(s.median, c.median);
    EXPECT_DOUBLE_EQ(s.p99, c.p99);
    EXPECT_DOUBLE_EQ(s.worst, c.worst);
  }
}

}  // namespace
