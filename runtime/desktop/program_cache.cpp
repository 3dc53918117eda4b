// Program cache: GL program binaries kept in files between runs.
#include "runtime/desktop/program_cache.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace runtime {
namespace {

// A kept file: this header, then the program's bytes as the GL gave them.
constexpr std::array<char, 8> kMagic = {'H', 'W', 'G', 'L', 'P', 'R', 'G', '1'};
struct Header {
  std::array<char, 8> magic;
  uint64_t key;       // of the GL and the program's sources
  uint32_t format;    // the GL's binary format
  uint32_t length;    // of the bytes that follow
  uint64_t checksum;  // of those bytes
};
static_assert(sizeof(Header) == 32);
constexpr uint32_t kMaxLength = 16u << 20;  // far above any program of ours

uint64_t Fnv1a(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}
constexpr uint64_t kFnvStart = 14695981039346656037ull;

std::string GlString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

}  // namespace

uint64_t DesktopProgramCache::Checksum(const void* data, size_t size) { return Fnv1a(kFnvStart, data, size); }

void DesktopProgramCache::Open() {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  usable = formats > 0 && !folder.empty();
  identity = GlString(GL_VENDOR) + '\n' + GlString(GL_RENDERER) + '\n' + GlString(GL_VERSION);
}

uint64_t DesktopProgramCache::KeyOf(const std::string& sources) const {
  const uint64_t gl = Fnv1a(kFnvStart, identity.data(), identity.size());
  return Fnv1a(Fnv1a(gl, "\n", 1), sources.data(), sources.size());
}

std::filesystem::path DesktopProgramCache::FileFor(const std::string& sources) const {
  return folder / fmt::format("{:016x}.glprogram", KeyOf(sources));
}

void DesktopProgramCache::Drop(const std::filesystem::path& file, const std::string& why) {
  notes.push_back(fmt::format("[gl] program cache {}: {}; the program is built afresh", file.string(), why));
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

bool DesktopProgramCache::Load(GLuint program, const std::string& sources) {
  if (!usable) return false;
  const std::filesystem::path file = FileFor(sources);
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;  // not kept yet
  Header header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) {
    Drop(file, "shorter than its header");
    return false;
  }
  if (header.magic != kMagic) {
    Drop(file, "not a program file of ours");
    return false;
  }
  if (header.key != KeyOf(sources)) {
    Drop(file, "made for another GL or other sources");
    return false;
  }
  if (header.length == 0 || header.length > kMaxLength) {
    Drop(file, fmt::format("a program of {} bytes cannot be right", header.length));
    return false;
  }
  std::vector<char> bytes(header.length);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != std::ifstream::traits_type::eof()) {
    Drop(file, "not as long as its header says");
    return false;
  }
  if (Checksum(bytes.data(), bytes.size()) != header.checksum) {
    Drop(file, "damaged (its checksum does not match)");
    return false;
  }
  glProgramBinary(program, header.format, bytes.data(), static_cast<GLsizei>(bytes.size()));
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  while (glGetError() != GL_NO_ERROR) linked = 0;  // an unknown format is an error, not a failed link
  if (!linked) {
    Drop(file, "refused by the GL");
    return false;
  }
  return true;
}

void DesktopProgramCache::Save(GLuint program, const std::string& sources) {
  if (!usable) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || static_cast<uint32_t>(length) > kMaxLength) return;
  std::vector<char> bytes(static_cast<size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, bytes.data());
  if (glGetError() != GL_NO_ERROR || written <= 0) return;
  bytes.resize(static_cast<size_t>(written));
  const Header header{kMagic, KeyOf(sources), format, static_cast<uint32_t>(bytes.size()),
                      Checksum(bytes.data(), bytes.size())};
  // Written beside and moved into place, so a file is never seen half written (by name of this
  // process: two games on one data folder may write the same program at once).
  const std::filesystem::path file = FileFor(sources);
  std::filesystem::path part = file;
  part += fmt::format(".{}.part", static_cast<long>(getpid()));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      notes.push_back(fmt::format("[gl] program cache {}: cannot be written; programs are compiled at every start",
                                  part.string()));
      usable = false;
      out.close();
      std::filesystem::remove(part, error);
      return;
    }
  }
  std::filesystem::rename(part, file, error);
  if (error) std::filesystem::remove(part, error);
}

}  // namespace runtime
