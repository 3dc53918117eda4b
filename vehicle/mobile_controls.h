// MobileControls: the on-screen and tilt controls of the package's global
// mobile control mode. It builds its UI elements (plain UIRect and UIText
// objects) under a canvas object, shows only the current mode's controls,
// reads the pointers (mouse or touches) and the tilt from engine::Input and
// hands the result to the scene's active player vehicle each frame:
//  - steering wheel: a wheel dragged round with one finger, gas and brake pedals;
//  - touch screen: left, right, gas and brake buttons;
//  - gyro: the device's tilt steers, with a dead zone around level; pedals
//    (a mouse standing in for tilt steers nothing while it holds a pedal
//    or a button);
//  - joystick: nothing on screen.
// Keyboard and controllers need nothing here: the vehicle reads them itself
// and lets them take over while they are used; the controls only light up
// for what they ask. Depends on engine/.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "vehicle/vehicle_controller.h"

namespace engine {
class GameObject;
class UIRect;
}  // namespace engine

namespace vehicle {

class MobileControls : public engine::ComponentOf<MobileControls> {
 public:
  engine::GameObject* canvas = nullptr;  // where the controls are built
  // Looked up when `canvas` is not set: a truck template cannot point into its scene.
  std::string canvasName = "HUD";
  float tiltDeadZone = 0.08f;      // g of sideways tilt that still drives straight
  float tiltFullLock = 0.4f;       // g of tilt for full lock
  float wheelLockAngle = 180.0f;   // degrees the on-screen wheel turns to full lock
  float wheelReturnSpeed = 400.0f; // degrees a second back to the centre once let go

  // What the controls asked for this frame.
  const DriveInput& Output() const { return ui.value.output; }

  void Started() override;
  void Update(float deltaTime) override;
  void Disabled() override;
  void Destroyed() override;
  void RemapReferences(const engine::CloneMap& map) override { map.Fix(canvas); }

 private:
  struct Control {
    engine::GameObject* object = nullptr;
    engine::UIRect* rect = nullptr;
    glm::vec4 idle{0.0f};
  };
  struct WheelPart {
    engine::UIRect* rect = nullptr;
    float angle = 0.0f;   // degrees clockwise from the top, with the wheel centred
    float radius = 0.0f;  // reference pixels from the centre
  };
  struct Ui {
    bool built = false;
    engine::GameObject* wheelControls = nullptr;
    engine::GameObject* touchControls = nullptr;
    engine::GameObject* tiltControls = nullptr;
    Control wheel, wheelGas, wheelBrake, left, right, touchGas, touchBrake, tiltGas, tiltBrake;
    std::vector<WheelPart> wheelParts;
    int wheelPointer = -1;  // the pointer turning the wheel, -1 none
    float wheelAngle = 0.0f;
    bool partsPlaced = false;  // the wheel's parts stand at `placedAngle`
    float placedAngle = 0.0f;
    float grabAngle = 0.0f;
    DriveInput output;
  };

  void Build(engine::GameObject& parent);
  void ShowMode();
  bool Held(const Control& control) const;
  float TurnWheel(float deltaTime);
  float TiltSteer() const;
  bool MouseOnControl() const;  // the mouse holds down a pedal or a button
  void Feed(const DriveInput& input) const;

  engine::Fresh<Ui> ui;
};

}  // namespace vehicle
