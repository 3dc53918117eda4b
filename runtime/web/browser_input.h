// BrowserInput: the page's input events (emscripten's html5.h) turned into
// engine::Input once a frame, as InputMapper does with SDL's on the
// desktop: the mouse (pointer 0) and touches (pointers from 1, one per
// finger, so gas and steering can be held at once) in reference pixels;
// arrows or WASD and space, and every standard-mapped gamepad, onto the
// drive axes; Escape and a gamepad's Back as the back key; the tilt from
// the device's accelerometer (devicemotion) where the browser gives it.
// F11 asks for full screen. Depends on emscripten's html5.h and engine/input.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input.h"
#include "runtime/pointer_dispatch.h"

namespace runtime::web {

class BrowserInput {
 public:
  // Listens on the page's canvas (pointers) and window (keys, motion).
  BrowserInput();
  ~BrowserInput();
  BrowserInput(const BrowserInput&) = delete;
  BrowserInput& operator=(const BrowserInput&) = delete;

  // The canvas's size in CSS pixels, which pointer events are given in.
  void SetViewSize(glm::vec2 size) { viewSize = size; }
  void Fill(engine::Input& input);
  void EndFrame();
  const std::vector<PointerEvent>& PointerEvents() const { return pointers.Events(); }
  bool MousePosition(glm::vec2& out) const;

  // Called from the html5 callbacks.
  void Down(int id, glm::vec2 css);
  void Move(int id, glm::vec2 css);
  void Up(int id, glm::vec2 css);
  void Key(const std::string& code, bool down);
  void Motion(glm::vec3 gravity) {
    accel = gravity;
    hasAccel = true;
  }

 private:
  glm::vec2 ToReference(glm::vec2 css) const;

  glm::vec2 viewSize{1280.0f, 720.0f};
  PointerTracker pointers;
  std::set<std::string> keys;
  std::map<int, bool> padBack;  // a gamepad's Back held, so one press is one back
  glm::vec2 mouse{0.0f};
  bool mouseSeen = false;
  bool backQueued = false;
  glm::vec3 accel{0.0f};
  bool hasAccel = false;
};

}  // namespace runtime::web
