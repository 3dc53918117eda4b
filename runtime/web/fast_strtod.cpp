// strtod for the web build, linked in front of the C library's with
// -Wl,--wrap=strtod (tools/web/web.cmake).
//
// WebAssembly's C library reads every number through 128-bit long double
// arithmetic, which WebAssembly does in software: the numbers of the level
// files (JSON, read at every level start) cost more than the rest of the
// start-up's parsing. Almost all of them are short decimals ("12.5",
// "-0.25", "3e2"): a significand of at most 2^53 and a power of ten of at
// most 22 either way are both exact doubles, so one IEEE multiplication or
// division gives the correctly rounded result, the very double the C
// library's strtod gives. Anything else (more digits, larger exponents,
// hexadecimal, inf/nan, leading spaces) goes to the C library's strtod.
#include <cstdint>

extern "C" double __real_strtod(const char* text, char** end);
extern "C" double __wrap_strtod(const char* text, char** end);

namespace {

constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactSignificand = std::uint64_t{1} << 53;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exact short decimal at text, or false where the C library must read it.
bool ShortDecimal(const char* text, double& value, const char*& end) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  std::uint64_t significand = 0;
  int tens = 0;  // the power of ten the significand is scaled by
  bool anyDigit = false;
  for (; IsDigit(*p); ++p) {
    anyDigit = true;
    significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
    if (significand > kExactSignificand) return false;
  }
  if (*p == '.') {
    ++p;
    for (; IsDigit(*p); ++p) {
      anyDigit = true;
      significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
      if (significand > kExactSignificand) return false;
      --tens;
    }
  }
  if (!anyDigit) return false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    const bool negativeExponent = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    if (!IsDigit(*q)) return false;  // "1e" and "1e+" end before the 'e'
    int exponent = 0;
    for (; IsDigit(*q); ++q) {
      exponent = exponent * 10 + (*q - '0');
      if (exponent > 1000) return false;
    }
    tens += negativeExponent ? -exponent : exponent;
    p = q;
  }
  if (tens < -22 || tens > 22) return false;
  double v = static_cast<double>(significand);
  v = tens < 0 ? v / kExactTens[-tens] : v * kExactTens[tens];
  value = negative ? -v : v;
  end = p;
  return true;
}

}  // namespace

extern "C" double __wrap_strtod(const char* text, char** end) {
  double value = 0;
  const char* stop = nullptr;
  if (!ShortDecimal(text, value, stop)) return __real_strtod(text, end);
  if (end) *end = const_cast<char*>(stop);
  return value;
}
