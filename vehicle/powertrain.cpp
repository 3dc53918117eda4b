// Powertrain: torque curve, clutch, governor and the automatic gearbox.
#include "vehicle/powertrain.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {
constexpr float kRadPerSecToRPM = 60.0f / (2.0f * 3.14159265f);
constexpr float kGovernorBand = 150.0f;  // RPM over which the governor fades the torque out
}  // namespace

float Powertrain::TorqueAt(float at) const {
  if (torqueCurve.empty()) return peakTorque;
  if (at <= torqueCurve.front().x) return peakTorque * torqueCurve.front().y;
  for (size_t i = 1; i < torqueCurve.size(); ++i) {
    const glm::vec2 a = torqueCurve[i - 1], b = torqueCurve[i];
    if (at <= b.x) {
      const float t = b.x > a.x ? (at - a.x) / (b.x - a.x) : 1.0f;
      return peakTorque * (a.y + (b.y - a.y) * t);
    }
  }
  return peakTorque * torqueCurve.back().y;
}

float Powertrain::Ratio(int g) const {
  if (g < 0) return reverseRatio;
  if (gearRatios.empty()) return 1.0f;
  return gearRatios[static_cast<size_t>(std::clamp(g, 1, TopGear()) - 1)];
}

[[gnu::hot]] void Powertrain::ChooseGear(float wheelRPM, float gas, bool reverse) {
  if (reverse || gearRatios.empty()) {
    if (gear != -1) {
      gear = -1;
      shiftTimer = shiftTime;
    }
    return;
  }
  if (gear < 1) {
    gear = 1;
    shiftTimer = shiftTime;
    return;
  }
  if (shiftTimer > 0.0f) return;
  // Thresholds leave a gap wider than any step between neighbouring ratios,
  // so a shift never lands the engine straight on the other threshold.
  const float up = upshiftRPM - (1.0f - gas) * 400.0f;
  const float down = downshiftRPM + gas * 200.0f;
  const float here = wheelRPM * Ratio(gear) * finalDrive;
  if (gear < TopGear() && here > up) {
    ++gear;
    shiftTimer = shiftTime;
  } else if (gear > 1 && here < down && wheelRPM * Ratio(gear - 1) * finalDrive < up - 100.0f) {
    --gear;
    shiftTimer = shiftTime * 0.5f;
  }
}

[[gnu::hot]] Powertrain::Output Powertrain::Step(float roadSpeed, float wheelRadius, float gas, bool reverse, bool running,
                                    float step) {
  gas = std::clamp(gas, 0.0f, 1.0f);
  const float radius = std::max(wheelRadius, 0.05f);
  const float wheelRPM = std::abs(roadSpeed) / radius * kRadPerSecToRPM;
  if (!running) {
    rpm = 0.0f;
    shiftTimer = 0.0f;
    return {};
  }
  ChooseGear(wheelRPM, gas, reverse);
  const float overall = Ratio(gear) * finalDrive;
  const float fromWheels = wheelRPM * overall;
  // Below launch speed the clutch slips and the engine revs with the pedal.
  const float clutch = idleRPM + gas * (launchRPM - idleRPM);
  const float target = Shifting() ? std::max(idleRPM, fromWheels) : std::max(fromWheels, clutch);
  if (rpm < idleRPM * 0.5f) rpm = idleRPM;  // a fresh start catches at idle
  rpm += (target - rpm) * std::min(1.0f, step * rpmResponse);
  rpm = std::clamp(rpm, idleRPM, maxRPM + kGovernorBand);
  if (Shifting()) {
    shiftTimer = std::max(0.0f, shiftTimer - step);
    return {};
  }

  Output out;
  const float toWheels = overall * efficiency / radius;
  const float governor = std::clamp((maxRPM - fromWheels) / kGovernorBand, 0.0f, 1.0f);
  out.driveForce = TorqueAt(rpm) * gas * governor * toWheels * (gear < 0 ? -1.0f : 1.0f);
  if (gas < 0.05f) {
    const float spin = std::clamp((rpm - idleRPM) / std::max(maxRPM - idleRPM, 1.0f), 0.0f, 1.0f);
    out.engineBrakeForce = peakTorque * engineBraking * spin * toWheels;
  }
  return out;
}

}  // namespace vehicle
