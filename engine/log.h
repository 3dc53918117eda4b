// The debug log: one line per call (line breaks in the text become spaces), handed to every registered sink.
// Game code writes its fixed diagnostic lines with Log(); engine code
// reports trouble with LogError(category, subject, what) and then carries
// on with a neutral value. Depends on nothing but the standard library.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A sink gets the game time of the line (seconds) and its text.
using LogSink = std::function<void(double time, std::string_view text)>;

void Log(std::string_view text);
// Outside text as a log line may show it: control characters written as
// \xNN, so the text can never start a line of its own or steer a terminal.
std::string ForLog(std::string_view text);
void LogError(std::string_view category, std::string_view subject, std::string_view what);

// The clock that stamps lines; the engine installs its game clock.
void SetLogClock(std::function<double()> clock);
// Replaces every sink (an empty function silences the log).
void SetLogSink(LogSink sink);
// Sinks that print: stderr without stamps, stdout as "seconds<TAB>text".
LogSink StderrSink();
LogSink StampedStdoutSink();

// Collects lines while alive, for tests; the previous sink keeps receiving them.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines; }
  bool Contains(std::string_view fragment) const;
  int Count(std::string_view exact) const;
  void Clear() { lines.clear(); }

 private:
  std::vector<std::string> lines;
  LogCapture* previous = nullptr;
  friend void Log(std::string_view text);
};

}  // namespace engine
