// Pointers (the mouse and touches) as the window runtimes see them: each
// one tracked from press to release, and its presses and releases handed
// to what is under them: the UI's buttons, and whatever covers the game
// (the engine's cover: a full-screen ad takes every press, a banner its
// own). Shared by the window runtimes (desktop/ and web/). Depends on engine/.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <vector>

namespace engine {
class Engine;
struct Input;
class UIButton;
}  // namespace engine

namespace runtime {

struct PointerEvent {
  int id;
  glm::vec2 position;  // reference pixels
  bool down;           // false: went up
};

// The pointers down this frame (reference pixels) and what they did: a
// pointer pressed and released in one frame is still seen pressed.
class PointerTracker {
 public:
  void Down(int id, glm::vec2 at);
  void Move(int id, glm::vec2 at);
  void Up(int id, glm::vec2 at);
  void Fill(engine::Input& input) const;  // the engine's pointer list
  // Released pointers leave the list, presses and events are cleared.
  void EndFrame();
  const std::vector<PointerEvent>& Events() const { return events; }

 private:
  struct Tracked {
    glm::vec2 position{0.0f};
    bool pressed = false;
    bool released = false;
  };
  std::map<int, Tracked> pointers;
  std::vector<PointerEvent> events;
};

// A click is a release over the same button the press went down on.
class PointerButtons {
 public:
  void Dispatch(engine::Engine& engine, const std::vector<PointerEvent>& events);
  const engine::UIButton* Held(int id) const;

 private:
  std::map<int, engine::UIButton*> held;
  int loads = -1;
};

// A frame's presses: while something covers the game it takes every press
// let go and the buttons none; otherwise the cover still sees each (a
// banner's click) beside the buttons, which the layout keeps clear of it.
void DispatchPointers(engine::Engine& engine, PointerButtons& buttons, const std::vector<PointerEvent>& events);

}  // namespace runtime
