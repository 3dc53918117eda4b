// The save store's folder in the page: IndexedDB through emscripten's
// IDBFS (runtime/web/web_pre.js loads it before the game starts; the
// store's SQLite file and SQL are the desktop's). After each frame in which
// the store wrote, the folder is written back to IndexedDB; once IndexedDB
// confirms, the write is acknowledged with the log line "store: saved to
// the browser's storage": from then on it survives closing the tab,
// reloading and the browser being killed. Depends on emscripten's FS.
#pragma once

#include <string>

namespace runtime::web {

class BrowserStorage {
 public:
  // Why the browser's storage cannot keep the save this session (private
  // mode, storage off, another tab of the origin keeping it), as a phrase
  // for the notice, or empty; the store is then read-only for this session.
  static std::string Trouble();
  // Once a frame, after the game's frame.
  void AfterFrame();

 private:
  bool failing = false;  // one log line per run of failures, not one a frame
};

}  // namespace runtime::web
