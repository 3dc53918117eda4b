// Debug log: a single sink plus any live captures.
#include "engine/log.h"

#include <cstdio>
#include <string>
#include <fmt/format.h>

namespace engine {
namespace {

// Flattens each message to one line, copies it into the live captures, then passes it with a time
// to the current sink. The sink, clock and newest capture sit in function-local statics, built on
// first use, so logging also works during static initialisation. Captures form a chain through
// previous, and each one gets the line.
LogSink& Sink() {
  static LogSink sink = StderrSink();
  return sink;
}
std::function<double()>& Clock() {
  static std::function<double()> clock;
  return clock;
}
LogCapture*& TopCapture() {
  static LogCapture* top = nullptr;
  return top;
}

}  // namespace

std::string ForLog(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Unsigned matters here: as a signed char, a UTF-8 byte such as 0xc3 would be negative and be
  // escaped as a control character.
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Log(std::string_view text) {
  // One call, one line: a message from outside (SQLite's, say) may hold line breaks.
  std::string flat;
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    flat.reserve(text.size());
    for (const char c : text) {
      // A run of breaks leaves one space and none at the start, so "a\r\nb" becomes "a b".
      if (c != '\r' && c != '\n')
        flat += c;
      else if (!flat.empty() && flat.back() != ' ')
        flat += ' ';
    }
    // The view now points into flat, which is therefore declared outside the if.
    text = flat;
  }
  for (LogCapture* c = TopCapture(); c; c = c->previous) c->lines.emplace_back(text);
  if (Sink()) Sink()(Clock() ? Clock()() : 0.0, text);
}

void LogError(std::string_view category, std::string_view subject, std::string_view what) {
  Log(fmt::format("[{}] {}: {}", category, subject, what));
}

void SetLogClock(std::function<double()> clock) { Clock() = std::move(clock); }
void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

LogSink StderrSink() {
  return [](double, std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  };
}

LogSink StampedStdoutSink() {
  return [](double time, std::string_view text) {
    std::fprintf(stdout, "%.3f\t%.*s\n", time, static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  };
}

LogCapture::LogCapture() : previous(TopCapture()) { TopCapture() = this; }
// Restores whatever was on top at construction, so captures must end in reverse order of creation.
LogCapture::~LogCapture() { TopCapture() = previous; }

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& l : lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(std::string_view exact) const {
  int n = 0;
  for (const auto& l : lines) n += (l == exact);
  return n;
}

}  // namespace engine
