// Input state the engine hands to components: the back key (Escape on the
// desktop, the back button on phones) and the driving axes that the runtime
// fills from keyboard, controller, touch or tilt.
#pragma once

namespace engine {

struct Input {
  // The back key went down this frame.
  bool BackKeyDown() const { return backDown; }
  // Makes the back key go down in the next frame.
  void QueueBack() { backQueued = true; }

  void BeginFrame() {
    backDown = backQueued;
    backQueued = false;
  }

 private:
  bool backQueued = false;
  bool backDown = false;
};

}  // namespace engine
