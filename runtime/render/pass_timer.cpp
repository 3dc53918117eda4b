// PassTimer.
#include "runtime/render/pass_timer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

namespace runtime {
namespace {

// Charges wall time to named passes: Begin sets a mark, Done adds the time since it to a pass's
// total and moves it on, and Shares turns the totals into percentages.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

void PassTimer::Begin() {
  if (!enabled) return;
  glFinish();
  mark = Now();
}

void PassTimer::Done(const char* pass) {
  if (!enabled) return;
  glFinish();
  const double now = Now();
  // Compares text, not pointers, so equal names share one total.
  auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == pass; });
  if (it == totals.end()) it = totals.insert(totals.end(), {pass, 0.0});
  it->second += now - mark;
  mark = now;
}

std::string PassTimer::Shares() const {
  double sum = 0.0;
  for (const auto& t : totals) sum += t.second;
  auto sorted = totals;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string out;
  // Each share is rounded alone, so three equal passes show 33% each, 99% in all.
  for (const auto& [pass, seconds] : sorted)
    out += fmt::format("{}{} {:.0f}%", out.empty() ? "" : ", ", pass, sum > 0.0 ? 100.0 * seconds / sum : 0.0);
  return out;
}

}  // namespace runtime
