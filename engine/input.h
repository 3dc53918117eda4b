// Input state the runtime hands to components each frame: the back key
// (Escape on the desktop, the back button on phones), the pointers (mouse
// or touches) in reference pixels of the 1280x720 UI canvas (origin top
// left), the keyboard or controller driving axes, and the tilt sensor.
#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace engine {

struct Pointer {
  int id = 0;                  // the mouse is 0; touches carry their finger id
  glm::vec2 position{0.0f};    // reference pixels
  bool pressed = false;        // went down this frame
  bool released = false;       // went up this frame (still listed for that frame)
};

struct Input {
  // The back key went down this frame.
  bool BackKeyDown() const { return backDown; }
  // Makes the back key go down in the next frame.
  void QueueBack() { backQueued = true; }

  // Pointers that are down (or went up this frame).
  std::vector<Pointer> pointers;

  // Keyboard or game controller: -1..1 steer, 0..1 throttle, brake and handbrake.
  // `driveActive` is true while any of them is being used, so tilt steps aside.
  float steer = 0.0f;
  float throttle = 0.0f;
  float brake = 0.0f;
  float handbrake = 0.0f;
  bool driveActive = false;
  // The back end's reading of the keys and controllers (steer clamped to -1..1), `driveActive` with it.
  void SetDrive(float steerReading, float throttleReading, float brakeReading, float handbrakeReading) {
    steer = glm::clamp(steerReading, -1.0f, 1.0f);
    throttle = throttleReading;
    brake = brakeReading;
    handbrake = handbrakeReading;
    driveActive = steer != 0.0f || throttle > 0.0f || brake > 0.0f || handbrake > 0.0f;
  }

  // The device's tilt: x is left-right in g, from the accelerometer or,
  // on the desktop, from the mouse's horizontal position.
  glm::vec3 tilt{0.0f};
  bool hasTilt = false;
  bool tiltFromMouse = false;  // the mouse (pointer 0) stands in for the sensor

  void BeginFrame() {
    backDown = backQueued;
    backQueued = false;
  }

 private:
  bool backQueued = false;
  bool backDown = false;
};

}  // namespace engine
