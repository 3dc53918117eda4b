// Names of every settings-store key the game keeps, and the builder for
// per-truck ownership keys. Depends on nothing.
#pragma once

#include <string>
#include <string_view>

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

// A cross-promoted game's rotation mark: the catalogue's game id under a
// prefix of its own, so no catalogue line can name one of the keys above.
inline constexpr const char* CrossPromoMarkPrefix = "CrossPromo:";
inline std::string CrossPromoMark(std::string_view gameId) { return CrossPromoMarkPrefix + std::string(gameId); }

}  // namespace core::keys
