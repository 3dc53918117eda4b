// Package-wide vehicle settings: the mobile control mode that drives the
// on-screen or tilt controls, and whether a stuck vehicle resets itself.
#pragma once

namespace vehicle {

enum class MobileController { TouchScreen, Gyro, SteeringWheel, Joystick };

struct VehicleSettings {
  MobileController mobileController = MobileController::TouchScreen;
  bool autoReset = false;
};

// One set for the whole program, as the controls are.
VehicleSettings& Settings();

}  // namespace vehicle
