// Scheduler for routines and scheduled calls. Entries are only appended
// while a walk runs and only removed by Sweep(), so indices stay valid
// while game code starts and stops routines from inside a routine.
#include "engine/scheduler.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/log.h"

namespace engine {
namespace {
// Frame times are sums of doubles; a wait of exactly 1 s must end on the
// 60th frame of 1/60 s, not the 61st.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

void Routine::promise_type::unhandled_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    LogError("routine", "exception", e.what());
  } catch (...) {
    LogError("routine", "exception", "unknown");
  }
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.waitsForFrame = false;
  p.wakeTime = p.scheduler->Now() + seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.waitsForFrame = true;
  p.wakeFrame = p.scheduler->Frame() + 1;
}

Scheduler::~Scheduler() {
  for (auto& e : routines)
    if (e.handle) e.handle.destroy();
}

RoutineId Scheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  h.promise().scheduler = this;
  const uint64_t id = nextId++;
  routines.push_back(Entry{id, owner, h});
  Resume(routines.size() - 1);
  return IsRunning(RoutineId{id}) ? RoutineId{id} : RoutineId{};
}

void Scheduler::Resume(size_t index) {
  routines[index].resuming = true;
  routines[index].handle.resume();
  Entry& e = routines[index];  // the vector may have grown meanwhile
  e.resuming = false;
  if (e.handle && (e.stopped || e.handle.done())) {
    e.handle.destroy();
    e.handle = {};
    e.stopped = true;
  }
}

void Scheduler::Stop(RoutineId id) {
  for (auto& e : routines) {
    if (e.id != id.value || e.stopped) continue;
    e.stopped = true;
    // A routine still on the call stack (the one running, or one that
    // started it) is destroyed by Resume() once it has suspended.
    if (!e.resuming && e.handle) {
      e.handle.destroy();
      e.handle = {};
    }
    return;
  }
}

void Scheduler::StopRoutines(const Component* owner) {
  for (auto& e : routines)
    if (e.owner == owner && !e.stopped) Stop(RoutineId{e.id});
}

bool Scheduler::IsRunning(RoutineId id) const {
  for (const auto& e : routines)
    if (e.id == id.value) return !e.stopped;
  return false;
}

int Scheduler::RoutineCount(const Component* owner) const {
  return static_cast<int>(std::count_if(routines.begin(), routines.end(),
                                        [&](const Entry& e) { return e.owner == owner && !e.stopped; }));
}

void Scheduler::Schedule(Component* owner, std::function<void()> call, double delay, double period,
                         bool repeating) {
  if (repeating && !(period > 0.0)) {
    LogError("schedule", "repeating call", fmt::format("period {} is not positive; calling once", period));
    repeating = false;
  }
  calls.push_back(Call{nextId++, owner, std::move(call), now + std::max(0.0, delay), period, repeating});
}

void Scheduler::CancelCalls(const Component* owner) {
  for (auto& c : calls)
    if (c.owner == owner) c.cancelled = true;
}

int Scheduler::CallCount(const Component* owner) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.owner == owner && !c.cancelled; }));
}

[[gnu::hot]] void Scheduler::Tick() {
  const size_t count = routines.size();  // routines started during the walk wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = routines[i];
    if (e.stopped || !e.handle) continue;
    const auto& p = e.handle.promise();
    const bool due = p.waitsForFrame ? p.wakeFrame <= frame : now + kTimeEpsilon >= p.wakeTime;
    if (due) Resume(i);
  }

  // Calls in the order they fall due; a call scheduled by a call waits for the next frame.
  std::vector<std::pair<double, size_t>> due;
  for (size_t i = 0; i < calls.size(); ++i)
    if (!calls[i].cancelled && now + kTimeEpsilon >= calls[i].due) due.emplace_back(calls[i].due, i);
  std::sort(due.begin(), due.end());
  for (const auto& [when, i] : due) {
    // A long frame may cover several periods; each one gets its call.
    for (int guard = 0; guard < 1000 && !calls[i].cancelled && now + kTimeEpsilon >= calls[i].due; ++guard) {
      std::function<void()> fn = calls[i].call;  // the call may schedule more and grow the vector
      if (calls[i].repeating)
        calls[i].due += calls[i].period;
      else
        calls[i].cancelled = true;
      try {
        fn();
      } catch (const std::exception& e) {
        LogError("schedule", "call", e.what());
      } catch (...) {
        LogError("schedule", "call", "unknown exception");
      }
    }
  }
  Sweep();
}

[[gnu::hot]] void Scheduler::Sweep() {
  std::erase_if(routines, [](const Entry& e) { return e.stopped && !e.handle; });
  std::erase_if(calls, [](const Call& c) { return c.cancelled; });
}

}  // namespace engine
