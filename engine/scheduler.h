// The scheduler: owns running routines and scheduled calls, resumes them
// in the frame loop. Each entry belongs to a component; stopping a
// component's entries is how the engine keeps them from outliving it.
// Depends on engine/routine.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/routine.h"

namespace engine {

class Component;

// Identifies one started routine, for stopping it early.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine up to its first wait and keeps it if it is not done.
  RoutineId Start(Component* owner, Routine routine);
  void Stop(RoutineId id);
  void StopRoutines(const Component* owner);
  bool IsRunning(RoutineId id) const;
  int RoutineCount(const Component* owner) const;

  // A call after `delay` seconds of game time; with a period, again every period.
  void Schedule(Component* owner, std::function<void()> call, double delay, double period = 0.0,
                bool repeating = false);
  void CancelCalls(const Component* owner);
  int CallCount(const Component* owner) const;

  // The clock that waits are measured against; set at the start of each frame.
  void SetClock(double gameTime, uint64_t frameNumber) { now = gameTime; frame = frameNumber; }
  double Now() const { return now; }
  uint64_t Frame() const { return frame; }

  // Resumes the routines that are due, then makes the calls that are due.
  void Tick();

 private:
  struct Entry {
    uint64_t id;
    Component* owner;
    Routine::Handle handle;
    bool stopped = false;
    bool resuming = false;  // on the call stack: a stop waits until it suspends
  };
  struct Call {
    uint64_t id;
    Component* owner;
    std::function<void()> call;
    double due;
    double period;
    bool repeating;
    bool cancelled = false;
  };
  void Resume(size_t index);
  void Sweep();

  std::vector<Entry> routines;
  std::vector<Call> calls;
  double now = 0.0;
  uint64_t frame = 0;
  uint64_t nextId = 1;
};

}  // namespace engine
