// ClipsList: indices into the sound service's clip table.
#pragma once

namespace core {

struct ClipsList {
  static constexpr int ButtonClick = 0;
  static constexpr int Victory = 1;
  static constexpr int Loss = 2;
  static constexpr int Gas = 3;
  static constexpr int Refuel = 4;  // the only clip that loops
  static constexpr int Popup = 5;
  static constexpr int CoinsFalling = 6;
  static constexpr int Reward = 7;
  static constexpr int Count = 8;
};

}  // namespace core
