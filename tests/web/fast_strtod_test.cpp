// The web build's strtod (runtime/web/fast_strtod.cpp), linked here in front
// of glibc's with the same -Wl,--wrap=strtod: every text must give the C
// library's double, bit for bit, and stop at the same character, whether it
// takes the short-decimal path or is handed on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

extern "C" double __real_strtod(const char* text, char** end);

namespace {

void ExpectSameAsCLibrary(const std::string& text) {
  char* fastEnd = nullptr;
  char* libraryEnd = nullptr;
  const double fast = std::strtod(text.c_str(), &fastEnd);
  const double library = __real_strtod(text.c_str(), &libraryEnd);
  std::uint64_t fastBits = 0, libraryBits = 0;
  std::memcpy(&fastBits, &fast, sizeof fast);
  std::memcpy(&libraryBits, &library, sizeof library);
  EXPECT_EQ(fastBits, libraryBits) << '"' << text << "\": " << fast << " against " << library;
  EXPECT_EQ(fastEnd - text.c_str(), libraryEnd - text.c_str()) << '"' << text << '"';
}

TEST(WebStrtod, GivesTheCLibrarysDoubleAndEnd) {
  const char* cases[] = {
      // short decimals as level files write them
      "0", "-0", "+0", "12", "12.5", "-0.25", ".5", "5.", "00012.5000", "4.35", "0.1", "3.14159265358979",
      "1e3", "1E3", "2.5e-3", "-7e+2", "1e22", "1e-22", "1.5e22", "9007199254740992",
      // what follows the number is not read
      "-12.75,", "3]", "1e", "1e+", "1e-5x", "2.5E", "7.e1", "0.0.1",
      // handed on: too many digits, exponents past the exact powers, hexadecimal, words, spaces, no digits
      "9007199254740993", "123456789012345678", "0.30000000000000004", "1e23", "1e-23", "4.9e-324",
      "1.7976931348623157e308", "1e400", "1e-400", "0x10", "-0X1p3", "0x", "inf", "-nan", "infinity",
      " 1.5", "\t-2", "", "-", "+", ".", "-.e1", "e5", "abc"};
  for (const char* text : cases) ExpectSameAsCLibrary(text);
}

TEST(WebStrtod, GivesTheCLibrarysDoubleForGeneratedNumbers) {
  std::mt19937_64 random(20);
  char text[64];
  for (int i = 0; i < 200000; ++i) {
    const double value = std::ldexp(static_cast<double>(random() % 100000000), -static_cast<int>(random() % 30)) *
                         ((random() & 1) ? 1 : -1);
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 12), value);
    ExpectSameAsCLibrary(text);
    std::snprintf(text, sizeof text, "%.*g", static_cast<int>(1 + random() % 17), value);
    ExpectSameAsCLibrary(text);
  }
  // Strings of digits, points, signs and exponents in any order.
  const char pieces[] = "0123456789.-+eE";
  for (int i = 0; i < 200000; ++i) {
    std::string s;
    const int length = 1 + static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k)
      s += (random() % 4) ? static_cast<char>('0' + random() % 10) : pieces[random() % (sizeof pieces - 1)];
    ExpectSameAsCLibrary(s);
  }
}

}  // namespace
