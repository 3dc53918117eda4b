// Coin and counter sums that stop at the 32-bit limits instead of wrapping
// a stored balance round to a negative number.
#pragma once

#include <cstdint>
#include <limits>

namespace core {

inline int32_t SaturatingAdd(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace core
