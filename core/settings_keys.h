// Names of every settings-store key the game keeps, and the builder for
// per-truck ownership keys. Depends on nothing.
#pragma once

#include <string>

namespace core::keys {

inline constexpr const char* TotalCash = "TotalCash";
inline constexpr const char* UnlockedLevels = "UnlockedLevels";
inline constexpr const char* SelectedLevel = "SelectedLevel";
inline constexpr const char* SelectedVehicle = "SelectedVehicle";
inline constexpr const char* ControlType = "ControlType";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* RewardDay = "RewardDay";
inline constexpr const char* LastClaim = "LastClaim";
inline constexpr const char* NeverRate = "NeverRate";
inline constexpr const char* OldDateTime = "oldDateTime";
inline constexpr const char* Reward = "Reward";
inline constexpr const char* GameToShow = "GameToShow";

// "VehicleLock" followed by the truck index in plain decimal: truck 1 and
// truck 10 get distinct keys.
inline std::string VehicleLock(int truckIndex) { return "VehicleLock" + std::to_string(truckIndex); }

}  // namespace core::keys
