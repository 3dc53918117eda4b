// The content root, found beside the running program.
#include "engine/content_root.h"

#include <system_error>

#include "engine/log.h"

namespace engine {
namespace {

// From the program's folder to the installed data folder; the build works
// it out from the install layout (bin and share by default).
#ifndef HAULWAY_INSTALLED_CONTENT
#define HAULWAY_INSTALLED_CONTENT "../share/haulway"
#endif

// Empty until SetProgramPath writes it, which ContentRoot reads as no second place to search.
std::filesystem::path& StartedAs() {
  static std::filesystem::path path;
  return path;
}

std::filesystem::path RunningProgram() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // The file name is only a placeholder: callers take parent_path(), so the search then starts
  // from the current folder.
  if (error) exe = std::filesystem::current_path(error) / "haulway";
  return exe;
}

}  // namespace

std::filesystem::path FindContentRoot(const std::filesystem::path& executable) {
  const std::filesystem::path bin = executable.parent_path();
  for (const std::filesystem::path& candidate : {bin / HAULWAY_INSTALLED_CONTENT, bin / ".." / "content"}) {
    std::error_code error;
    // With the error overload a missing or unreadable candidate counts as false instead of
    // throwing. By default /opt/g/bin/haulway gives /opt/g/bin/../share/haulway, normalized to
    // /opt/g/share/haulway.
    if (std::filesystem::is_directory(candidate / "levels", error)) return candidate.lexically_normal();
  }
  return {};
}

const std::filesystem::path& ContentRoot() {
  // The lambda runs on the first call only and its result is kept, even the fallback, so a later
  // SetProgramPath changes nothing.
  static const std::filesystem::path root = [] {
    const std::filesystem::path exe = RunningProgram();
    std::filesystem::path found = FindContentRoot(exe);
    if (found.empty() && !StartedAs().empty()) {
      std::error_code error;
      // A relative path resolves against the current folder at this moment, so changing folder
      // before the first call changes the result.
      found = FindContentRoot(std::filesystem::absolute(StartedAs(), error));
    }
    if (found.empty()) {
      found = (exe.parent_path() / HAULWAY_INSTALLED_CONTENT).lexically_normal();
      LogError("content", exe.parent_path().string(),
               "no game content at " HAULWAY_INSTALLED_CONTENT " or ../content; looking in " + found.string());
    }
    return found;
  }();
  return root;
}

void SetProgramPath(const std::filesystem::path& path) { StartedAs() = path; }

}  // namespace engine
