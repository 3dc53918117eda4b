// The trucks of the game, in the order the menu shows them and the
// gameplay scene's templates hold them: their looks, weights and handling.
#pragma once

#include <array>
#include <glm/glm.hpp>

namespace scenes {

struct TruckDef {
  enum class Bed { Dropside, LogStakes, Tipper, Heavy, Pickup, Crawler };

  const char* name;
  float mass;          // kg
  glm::vec3 chassis;   // box of the frame and bed, metres
  glm::vec3 cabin;     // box of the cab, placed at the front
  glm::vec4 color;
  int price;           // coins
  Bed bed;             // what the load area looks like

  // Handling.
  float peakTorque;     // Nm of the engine
  float finalDrive;     // axle ratio: higher pulls harder and tops out sooner
  float maxSteerAngle;  // degrees of full lock at walking pace
  float wheelRadius;    // m
  bool tandem;          // two rear axles instead of one
  bool allWheelDrive;
  float springHz;       // how often the loaded springs bounce a second
  float grip;           // tyre friction
  float antiRoll;       // anti-roll bar stiffness, as a share of one wheel's spring
  float stability;      // half the track over the mass centre's height: lateral g at which it tips
};

// Prices step up so that a player who finishes the levels in order can buy
// the next truck every two to four levels (docs/economy.md). A truck's place
// is also its number in the save store ("VehicleLock<N>"): new trucks go at
// the end, so a save keeps the trucks it paid for.
inline constexpr std::array<TruckDef, 6> kTrucks{{
    // The all-rounder every player starts with.
    {"Hauler", 3500.0f, {2.3f, 1.0f, 6.5f}, {2.3f, 1.4f, 1.8f}, {0.85f, 0.2f, 0.15f, 1.0f}, 0,
     TruckDef::Bed::Dropside, 600.0f, 4.1f, 38.0f, 0.5f, false, false, 1.6f, 1.15f, 0.8f, 0.85f},
    {"Timberline", 4200.0f, {2.4f, 1.1f, 7.2f}, {2.4f, 1.5f, 1.9f}, {0.2f, 0.45f, 0.8f, 1.0f}, 2500,
     TruckDef::Bed::LogStakes, 640.0f, 4.3f, 36.0f, 0.55f, false, false, 1.5f, 1.1f, 0.8f, 0.8f},
    {"Ridgeback", 5200.0f, {2.5f, 1.2f, 7.8f}, {2.5f, 1.6f, 2.0f}, {0.95f, 0.75f, 0.1f, 1.0f}, 4000,
     TruckDef::Bed::Tipper, 760.0f, 4.5f, 34.0f, 0.55f, true, false, 1.4f, 1.1f, 0.9f, 0.85f},
    // The heavy hauler: the most pull and the most weight.
    {"Ironhorn", 6500.0f, {2.6f, 1.3f, 8.4f}, {2.6f, 1.7f, 2.1f}, {0.25f, 0.6f, 0.3f, 1.0f}, 6500,
     TruckDef::Bed::Heavy, 900.0f, 4.8f, 32.0f, 0.62f, true, true, 1.3f, 1.2f, 1.0f, 0.9f},
    // A light, quick pickup: lively off the line and nimble, but light on its feet on loose climbs.
    {"Jackrabbit", 2300.0f, {2.1f, 0.8f, 5.4f}, {2.1f, 1.15f, 1.9f}, {0.95f, 0.95f, 0.92f, 1.0f}, 8500,
     TruckDef::Bed::Pickup, 470.0f, 3.5f, 38.0f, 0.45f, false, false, 1.6f, 1.1f, 0.9f, 0.85f},
    // A 6x6 on big tyres and short gearing: slow on the flat, it climbs anything.
    {"Mule", 5000.0f, {2.5f, 1.2f, 7.0f}, {2.5f, 1.6f, 2.0f}, {0.78f, 0.45f, 0.16f, 1.0f}, 11000,
     TruckDef::Bed::Crawler, 820.0f, 6.6f, 36.0f, 0.72f, true, true, 1.2f, 1.3f, 1.0f, 0.85f},
}};

}  // namespace scenes
