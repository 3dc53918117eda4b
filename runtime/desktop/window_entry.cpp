// The window module's one export: the game's program finds it by name
// (runtime/window_module.h) and everything else it reaches is the
// program's own engine, resolved when the module is loaded.
#include <type_traits>

#include "runtime/desktop/desktop_runtime.h"
#include "runtime/window_module.h"

extern "C" [[gnu::visibility("default")]] void haulway_run_desktop(const runtime::DesktopOptions& options,
                                                                   std::optional<int>& exitCode) {
  exitCode = runtime::RunDesktop(options);
}

// The program and the module agree on the entry's type.
static_assert(std::is_same_v<decltype(&haulway_run_desktop), runtime::WindowEntry>);
