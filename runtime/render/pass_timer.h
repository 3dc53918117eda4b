// PassTimer: where a frame's drawing time goes, for the frame report. While
// it is on, every pass is waited for (glFinish) before the next one starts,
// so each pass's time is its own; off, it costs nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace runtime {

class PassTimer {
 public:
  bool enabled = false;

  // The start of a frame's drawing; then Done after each pass is issued.
  void Begin();
  void Done(const char* pass);
  // "terrain 31%, meshes 22%, ...", largest first, over every frame timed.
  std::string Shares() const;

 private:
  double mark = 0.0;
  std::vector<std::pair<std::string, double>> totals;  // seconds per pass, first-seen order
};

}  // namespace runtime
