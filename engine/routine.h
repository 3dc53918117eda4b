// Routines: timed sequences written as C++20 coroutines.
//
//   engine::Routine Blink() {
//     panel->SetActive(true);
//     co_await engine::wait(1.0);     // one second of game time
//     panel->SetActive(false);
//   }
//   StartRoutine(Blink());            // on a component
//
// A routine runs at once up to its first co_await, then is resumed by the
// engine's scheduler once a frame at most, in the order routines were
// started. It belongs to a component and is stopped when that component's
// object is deactivated or destroyed, so it never outlives what it touches.
// Game-time waits stand still while the time scale is 0; nextFrame() does not.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Scheduler;
class Component;

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;  // set when the routine is started
    double wakeTime = 0.0;           // game time a wait ends at
    uint64_t wakeFrame = 0;          // frame a nextFrame() ends at
    bool waitsForFrame = false;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle) handle.destroy();
      handle = std::exchange(other.handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle) handle.destroy();
  }

  Handle Release() { return std::exchange(handle, {}); }

 private:
  explicit Routine(Handle h) : handle(h) {}
  Handle handle;
};

// co_await wait(seconds): resumes once that much game time has passed.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return WaitSeconds{seconds}; }

// co_await nextFrame(): resumes in the next frame, whatever the time scale.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
inline NextFrame nextFrame() { return NextFrame{}; }

}  // namespace engine
