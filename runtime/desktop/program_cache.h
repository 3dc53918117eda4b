// Program cache: the GL programs of the desktop renderer kept between runs
// as the GL's own binaries (GL_ARB_get_program_binary), one file per
// program in a folder of the save's data folder, so that a later start
// hands them to the GL instead of compiling and linking (under Mesa the
// first compile of a process alone costs some 8-10 ms even with its own
// shader cache warm; nine programs load from binaries in about 2.5 ms).
// A file is known by a hash of the GL's name and version and the program's
// whole text, and carries a checksum; one that is short, damaged, made for
// other sources or refused by the GL is reported (Notes()), removed and
// made afresh, and the program is compiled as ever. A GL that offers no
// binary formats gets no files. Depends on libepoxy (OpenGL loading).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/render/shaders.h"

namespace runtime {

class DesktopProgramCache final : public ProgramStore {
 public:
  explicit DesktopProgramCache(std::filesystem::path folder) : folder(std::move(folder)) {}

  // With the GL context current: which GL this is, and whether it hands programs back at all.
  void Open();
  bool Load(GLuint program, const std::string& sources) override;
  void Save(GLuint program, const std::string& sources) override;

  // What went wrong with kept files since the last call, one line each, for the log: the
  // cache is used on the drawing's thread, and the log is the main thread's.
  std::vector<std::string> TakeNotes() { return std::exchange(notes, {}); }

  // The file a program of these sources is kept in (for tests and tools).
  std::filesystem::path FileFor(const std::string& sources) const;
  // A file's checksum over its program bytes (64-bit FNV-1a), as Save() writes it.
  static uint64_t Checksum(const void* data, size_t size);

 private:
  uint64_t KeyOf(const std::string& sources) const;
  void Drop(const std::filesystem::path& file, const std::string& why);

  std::filesystem::path folder;
  std::string identity;  // the GL's vendor, renderer and version
  bool usable = false;
  std::vector<std::string> notes;
};

}  // namespace runtime
