// Browser storage.
#include "runtime/web/browser_storage.h"

#include <cstdlib>

#include "engine/log.h"

extern "C" {
char* haulway_save_trouble();
int haulway_save_after_frame(char* error, int errorMax);
}

namespace runtime::web {

std::string BrowserStorage::Trouble() {
  char* text = haulway_save_trouble();
  if (!text) return {};
  std::string out(text);
  std::free(text);
  return out;
}

void BrowserStorage::AfterFrame() {
  char error[256] = {};
  switch (haulway_save_after_frame(error, sizeof error)) {
    case 1:
      failing = false;
      engine::Log("store: saved to the browser's storage");
      break;
    case 2:
      // Full (quota) or gone: what the game holds stays in this tab's memory.
      if (!failing) engine::LogError("store", "browser storage", std::string(error) + "; changes are kept in this tab only");
      failing = true;
      break;
    default: break;
  }
}

}  // namespace runtime::web
