// Powertrain: a truck's diesel engine and automatic gearbox, as plain
// data and one step function. It turns the driver's gas pedal, the road
// speed and the chosen direction into engine RPM, a gear and the force the
// driven wheels push with. No physics of its own; VehicleController hands
// that force to Bullet's raycast vehicle. Depends on GLM.
#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace vehicle {

class Powertrain {
 public:
  // Engine.
  float idleRPM = 800.0f;
  float launchRPM = 1300.0f;  // the clutch slips until the engine turns this fast
  float maxRPM = 2600.0f;     // the governor cuts fuel here
  float peakTorque = 700.0f;  // Nm
  // Share of peak torque by RPM, straight lines between the points: a
  // diesel pulls hardest low in its range and tails off towards the governor.
  std::vector<glm::vec2> torqueCurve{{600.0f, 0.55f},  {1000.0f, 0.85f}, {1300.0f, 1.0f},
                                     {1700.0f, 1.0f},  {2100.0f, 0.9f},  {2600.0f, 0.72f}};
  float engineBraking = 0.3f;  // share of peak torque that drags off the gas at full RPM
  float rpmResponse = 8.0f;    // how quickly RPM follows its target, per second

  // Gearbox.
  std::vector<float> gearRatios{6.4f, 4.0f, 2.6f, 1.8f, 1.3f, 1.0f};
  float reverseRatio = 6.0f;
  float finalDrive = 4.1f;
  float efficiency = 0.85f;
  float upshiftRPM = 2200.0f;    // at full gas; light gas shifts up to 400 RPM sooner
  float downshiftRPM = 1100.0f;  // with the gas off; full gas holds a gear 200 RPM longer
  float shiftTime = 0.35f;       // seconds without drive while the clutch is open

  struct Output {
    float driveForce = 0.0f;        // N at the driven wheels together, + pushes forward
    float engineBrakeForce = 0.0f;  // N of drag at the driven wheels, off the gas
  };

  // One physics step. `roadSpeed` is m/s along the truck (+ forward), `gas`
  // 0..1 with the fuel already applied, `reverse` the chosen direction.
  Output Step(float roadSpeed, float wheelRadius, float gas, bool reverse, bool running, float step);

  float TorqueAt(float rpm) const;  // Nm at full gas
  float Ratio(int gear) const;      // of the gearbox alone; gear -1 is reverse
  int Gear() const { return gear; }  // -1 reverse, 1.. forward
  float RPM() const { return rpm; }
  bool Shifting() const { return shiftTimer > 0.0f; }
  int TopGear() const { return static_cast<int>(gearRatios.size()); }

 private:
  void ChooseGear(float wheelRPM, float gas, bool reverse);

  int gear = 1;
  float rpm = 0.0f;
  float shiftTimer = 0.0f;
};

}  // namespace vehicle
