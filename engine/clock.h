// Clock: the wall clock the game reads for things that wait days rather
// than game seconds (the daily rewards, the rating prompt): Unix time in
// whole seconds. It follows the device clock unless a runtime or a test
// gives it another source, and it can be moved forward or back, as a
// player moving the device's clock would.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

namespace engine {

class Clock {
 public:
  // Whole seconds since 1970-01-01 00:00:00 UTC.
  int64_t Now() const { return Add(source ? source() : DeviceSeconds(), offset); }

  // Moves the clock by `seconds`; negative moves it back.
  void Move(int64_t seconds) { offset = Add(offset, seconds); }

  // Where the time comes from; empty: the device clock.
  std::function<int64_t()> source;

  static int64_t DeviceSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }

 private:
  // Stops at the ends of the range instead of wrapping round.
  static int64_t Add(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }

  int64_t offset = 0;
};

}  // namespace engine
