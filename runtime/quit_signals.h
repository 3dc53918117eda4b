// The signals that end the game from outside: a hang-up (the terminal
// closed), a termination request and an interrupt all ask the running loop
// to stop at the end of its frame, so the store is closed as on any quit.
// A file-size limit is ignored so a write beyond it fails (EFBIG) and is
// logged like a full disk instead of killing the game.
#pragma once

namespace runtime {

// Installed once at start, before any window library sets its own.
void InstallQuitSignals();
// The signal that asked the game to end, or 0.
int QuitSignal();
// "SIGHUP", "SIGTERM", "SIGINT".
const char* QuitSignalName(int signal);

}  // namespace runtime
