// The game's data files: what levels and landscapes share.
#include "scenes/data_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <system_error>

namespace scenes::data {

using json = nlohmann::json;

// The buffer has one byte more than allowed, so growth after the size check still shows: with most
// = 10, an eleventh byte read makes got 11 and the file is refused.
std::string ReadText(const std::filesystem::path& file, std::size_t most) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Fault{"(file)", fmt::format("cannot be read ({})", std::generic_category().message(errno))};
  // Closes the descriptor on every way out, the throws below included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asked of the open descriptor, not the path, so the file checked is the file read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw Fault{"(file)", "is not a regular file"};
  const Fault tooLarge{"(file)", fmt::format("is more than {} bytes", most)};
  if (static_cast<uintmax_t>(info.st_size) > most) throw tooLarge;
  std::string text(most + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Fault{"(file)", fmt::format("cannot be read ({})", std::generic_category().message(errno))};
    }
    got += static_cast<size_t>(n);
  }
  if (got > most) throw tooLarge;
  text.resize(got);
  return text;
}

// The reference points into parent, which must outlive it. path is put before key as it stands, so
// it must bring its own separator.
const json& Field(const json& parent, const std::string& path, const char* key) {
  if (!parent.is_object() || !parent.contains(key)) throw Fault{path + key, "is missing"};
  return parent.at(key);
}

// Both bounds are allowed values, and the check is made on the double, before narrowing.
float Number(const json& value, const std::string& field, float lo, float hi) {
  if (!value.is_number()) throw Fault{field, "is not a number"};
  const double v = value.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) throw Fault{field, fmt::format("{} is outside {} to {}", v, lo, hi)};
  return static_cast<float>(v);
}

// "[json.exception.x] bad value; last read: 'abc'" becomes "bad value". Bytes outside printable
// ASCII turn into '?', and the result is at most 163 characters, dots included.
std::string Brief(std::string_view what) {
  if (const size_t tag = what.find("] "); what.starts_with("[json.exception.") && tag != what.npos)
    what.remove_prefix(tag + 2);
  what = what.substr(0, what.find("; last read"));
  std::string out;
  for (const char c : what.substr(0, 160)) out += c >= ' ' && c <= '~' ? c : '?';
  return what.size() > 160 ? out + "..." : out;
}

}  // namespace scenes::data
