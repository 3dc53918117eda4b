// The trucks of the game, in the order the menu shows them and the
// gameplay scene's templates hold them.
#pragma once

#include <array>
#include <glm/glm.hpp>

namespace scenes {

struct TruckDef {
  const char* name;
  float mass;          // kg
  glm::vec3 chassis;   // box of the frame and bed, metres
  glm::vec3 cabin;     // box of the cab, placed at the front
  glm::vec4 color;
  int price;           // coins
};

inline constexpr std::array<TruckDef, 4> kTrucks{{
    {"Hauler", 3500.0f, {2.3f, 1.0f, 6.5f}, {2.3f, 1.4f, 1.8f}, {0.85f, 0.2f, 0.15f, 1.0f}, 0},
    {"Timberline", 4200.0f, {2.4f, 1.1f, 7.2f}, {2.4f, 1.5f, 1.9f}, {0.2f, 0.45f, 0.8f, 1.0f}, 2500},
    {"Ridgeback", 5200.0f, {2.5f, 1.2f, 7.8f}, {2.5f, 1.6f, 2.0f}, {0.95f, 0.75f, 0.1f, 1.0f}, 6000},
    {"Ironhorn", 6500.0f, {2.6f, 1.3f, 8.4f}, {2.6f, 1.7f, 2.1f}, {0.25f, 0.6f, 0.3f, 1.0f}, 12000},
}};

}  // namespace scenes
