// The browser's window runtime (placeholder while the back end is built).
#include "runtime/desktop/desktop_runtime.h"

namespace runtime {

std::optional<int> RunDesktop(const DesktopOptions&) { return std::nullopt; }

}  // namespace runtime
