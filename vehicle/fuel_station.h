// FuelStation: a trigger volume in a level where the truck buys fuel with
// coins. While the refill button's request stands, each physics step with
// a truck inside pours fuel and keeps the truck still; the refill ends at
// a full tank, when the coins would not pay for more, when the truck
// leaves or when the level ends, and then charges 2 coins per whole unit
// poured, never more than the balance. One price rule decides both when
// to stop and what to charge, on an exact count of what was poured. The
// level run's controller is the station's host: it holds the request, the
// coins, the refill display and the panels.
// Depends on engine/ and vehicle/VehicleController.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace vehicle {

class VehicleController;

// What a station needs of the level run. The gameplay controller implements
// it and registers as FuelStation::host while its scene runs.
class FuelStationHost {
 public:
  virtual bool RefillRequested() const = 0;  // the refill button was pressed
  virtual void RefillEnded() = 0;            // clears that request
  virtual engine::GameObject* RefillImage() const = 0;  // progress bar; its parent is the whole display
  virtual int32_t Coins() const = 0;
  // Takes up to `price` coins from the balance, never below 0, in one step; what was taken.
  virtual int32_t SpendCoins(int32_t price) = 0;
  virtual void FuelRefillButtonShow() = 0;
  virtual void FuelRefillButtonHide() = 0;
  virtual void NotEnoughMoneyToRefill() = 0;
  virtual void PlayCoinsFalling() = 0;
  virtual void ShowPopup(const std::string& heading, const std::string& msg) = 0;
  virtual void RefuelSoundStop() = 0;
  virtual void CoinsFallingSound() = 0;
  virtual void FuelAddedAtStation() = 0;  // the tank holds fuel again: a dry spell is over
  virtual bool RunEnded() const = 0;       // the level has completed or failed: nothing more is sold

 protected:
  ~FuelStationHost() = default;
};

class FuelStation : public engine::ComponentOf<FuelStation> {
 public:
  static FuelStationHost* host;

  VehicleController* targetVehicle = nullptr;
  float refillSpeed = 10.0f;  // fuel units per second
  double cost = 0.0;          // fuel poured since the truck came in

  static constexpr int32_t kCoinsPerUnit = 2;
  static constexpr float kFullTank = 99.0f;

  // Coins for `units` of fuel: kCoinsPerUnit for each whole unit.
  static int32_t PriceOf(double units);

  void TriggerEnter(engine::Collider& other) override;
  void TriggerStay(engine::Collider& other) override;
  void TriggerExit(engine::Collider& other) override;

  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void RefillStep(int32_t coins);
  void FinishRefill();
  void OutOfCoins();
  // Charges what was poured, gives the truck back (unless the run is over),
  // stops the refill sound; returns the charge.
  int32_t EndRefill(VehicleController& truck);
  void ShowProgress(bool shown, float tank);

  engine::Fresh<uint64_t> lastRefillStep;  // one refill per physics step, however many colliders stay
};

}  // namespace vehicle
