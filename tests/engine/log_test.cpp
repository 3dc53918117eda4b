// The debug log keeps one call to one line, whatever the text holds.
#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

struct LineCase {
  const char* text;
  // Expected both at the sink and in the capture: a run of breaks becomes one space, so "\r\n"
  // gives a single one, and a leading break gives none.
  const char* line;
};

TEST(Log, EveryCallIsOneLine) {
  const LineCase cases[] = {
      {"plain", "plain"},
      {"malformed database schema (x)\nnear \"y\": syntax error", "malformed database schema (x) near \"y\": syntax error"},
      {"windows\r\nline end", "windows line end"},
      {"two\n\nbreaks", "two breaks"},
      {"\nleading", "leading"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string printed;
    SetLogSink([&](double, std::string_view text) { printed = text; });
    LogCapture capture;
    Log(c.text);
    // Restored before the checks, since a failing ASSERT_EQ returns at once and would leave a sink
    // holding a reference to the dead local `printed`.
    SetLogSink(StderrSink());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], c.line);
    EXPECT_EQ(printed, c.line);
  }
}

}  // namespace
}  // namespace engine
