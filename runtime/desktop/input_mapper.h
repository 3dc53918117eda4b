// InputMapper: turns SDL's events and device state into engine::Input
// once a frame: the mouse (pointer 0) and touches (pointers from 1, one
// per finger) in reference pixels; the keyboard (arrows or WASD, space for
// the handbrake) and every SDL game controller onto the drive axes;
// Escape, the phone's back button and a controller's Back as the back
// key; and the tilt, from the device's accelerometer where SDL's sensor
// API has one, else from the mouse's horizontal place in the window.
// Depends on SDL2 and engine/input.
#pragma once

#include <SDL.h>

#include <glm/glm.hpp>
#include <map>
#include <vector>

#include "engine/input.h"
#include "runtime/pointer_dispatch.h"

namespace runtime {

class InputMapper {
 public:
  using PointerEvent = runtime::PointerEvent;

  InputMapper();
  ~InputMapper();
  InputMapper(const InputMapper&) = delete;
  InputMapper& operator=(const InputMapper&) = delete;

  // Takes the input events among SDL's; `windowSize` is in SDL window coordinates.
  void Handle(const SDL_Event& event, glm::vec2 windowSize);
  // Writes this frame's state into `input` (call before the engine's frame).
  void Fill(engine::Input& input, glm::vec2 windowSize);
  // Ends the frame: released pointers leave the list, presses and events are cleared.
  void EndFrame();

  // Pointer presses and releases of this frame, in the order they came.
  const std::vector<PointerEvent>& PointerEvents() const { return pointers.Events(); }
  // Where the mouse was last seen, reference pixels; false while it has never been over the window.
  bool MousePosition(glm::vec2& out) const;

 private:
  glm::vec2 TiltFromSensor() const;

  PointerTracker pointers;
  std::vector<SDL_GameController*> controllers;
  SDL_Sensor* accelerometer = nullptr;
  glm::vec2 mouse{0.0f};
  bool mouseSeen = false;
  bool backQueued = false;
};

}  // namespace runtime
