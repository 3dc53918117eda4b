// Opening the window module.
#include "runtime/window_module.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/log.h"
#endif

namespace runtime {

#ifdef __EMSCRIPTEN__

std::optional<int> RunWindow(const DesktopOptions& options) { return RunDesktop(options); }

#else

namespace {

// From the program's folder to the installed module folder; the build
// works it out from the install layout (bin and lib by default).
#ifndef HAULWAY_INSTALLED_MODULES
#define HAULWAY_INSTALLED_MODULES "../lib/haulway"
#endif
constexpr const char* kModuleName = "haulway-window.so";

// Beside the program in the build tree, in the module folder when installed.
std::vector<std::filesystem::path> ModulePlaces() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path bin = exe.parent_path();
  return {bin / kModuleName, (bin / HAULWAY_INSTALLED_MODULES / kModuleName).lexically_normal()};
}

}  // namespace

std::optional<int> RunWindow(const DesktopOptions& options) {
  const std::vector<std::filesystem::path> places = ModulePlaces();
  std::string tried;
  for (const std::filesystem::path& place : places) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(place, error)) {
      tried += (tried.empty() ? "" : ", ") + place.string();
      continue;
    }
    // Kept loaded to the end: its libraries' exit handlers run at exit.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      engine::LogError("desktop", place.string(), why ? why : "cannot be loaded");
      return std::nullopt;
    }
    const auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntry));
    if (!entry) {
      engine::LogError("desktop", place.string(), std::string("has no ") + kWindowEntry);
      return std::nullopt;
    }
    std::optional<int> exitCode;
    entry(options, exitCode);
    return exitCode;
  }
  engine::LogError("desktop", kModuleName, "the window module is not installed (looked at " + tried + ")");
  return std::nullopt;
}

#endif

}  // namespace runtime
