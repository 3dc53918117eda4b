// Quit signals: the handler only records which one came.
#include "runtime/quit_signals.h"

#include <signal.h>

#include <initializer_list>

namespace runtime {
namespace {

volatile sig_atomic_t received = 0;

void Record(int signal) { received = signal; }

}  // namespace

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // A second signal of the same kind ends the process at once, for a game that no longer answers.
  action.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
}

int QuitSignal() { return received; }

const char* QuitSignalName(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "a signal";
  }
}

}  // namespace runtime
