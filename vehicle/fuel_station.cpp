// FuelStation.
#include "vehicle/fuel_station.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/collider.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics_world.h"
#include "engine/rigid_body.h"
#include "engine/ui_image.h"
#include "vehicle/vehicle_controller.h"

namespace vehicle {

FuelStationHost* FuelStation::host = nullptr;

namespace {

constexpr float kRestingDrag = 0.01f;
// The poured amount is a double sum of small steps (1/6 unit at 10 units
// a second): its drift stays far below this, so a whole unit reached is
// counted as whole, and no step's pour comes near it.
constexpr double kUnitTolerance = 1e-4;

VehicleController* VehicleOf(engine::Collider& collider) {
  for (engine::GameObject* o = &collider.gameObject(); o; o = o->Parent())
    if (auto* truck = o->GetComponent<VehicleController>()) return truck;
  return nullptr;
}

void SetDrag(VehicleController& truck, float drag) {
  if (engine::RigidBody* body = truck.Body()) body->drag = drag;
}

}  // namespace

int32_t FuelStation::PriceOf(double units) {
  if (!(units > 0.0)) return 0;
  const double price = std::floor(units + kUnitTolerance) * kCoinsPerUnit;
  return static_cast<int32_t>(std::min(price, 2147483647.0));
}

void FuelStation::TriggerEnter(engine::Collider&) {
  if (!host) return;
  host->FuelRefillButtonShow();
  // A second collider coming in while fuel runs must not wipe what is owed.
  if (!host->RefillRequested()) cost = 0.0;
}

void FuelStation::TriggerStay(engine::Collider& other) {
  if (!host) return;
  if (!targetVehicle) targetVehicle = VehicleOf(other);
  if (!targetVehicle || !host->RefillRequested()) return;
  const uint64_t step = engine().physics().StepCount();
  if (lastRefillStep.value == step) return;
  lastRefillStep = step;
  if (host->RunEnded()) {
    EndRefill(*targetVehicle);  // what was poured is paid; nothing more is poured
    return;
  }
  RefillStep(host->Coins());
}

void FuelStation::RefillStep(int32_t coins) {
  VehicleController& truck = *targetVehicle;
  const double room = std::max(0.0, static_cast<double>(truck.fuelTankCapacity) - truck.fuelTank);
  const double pour = std::min(static_cast<double>(refillSpeed) * engine().time.fixedStep, room);
  // The price the refill would have after this step, by the same rule that
  // charges it: the step is poured only when the coins pay for that. An
  // empty purse gets nothing at all.
  if (coins <= 0 || PriceOf(cost + pour) > coins) {
    OutOfCoins();
    return;
  }
  host->FuelRefillButtonHide();
  truck.fuelTank = static_cast<float>(truck.fuelTank + pour);
  ShowProgress(true, truck.fuelTank);
  truck.canControl = false;
  cost += pour;
  engine::Log(fmt::format("{}", cost));
  host->FuelAddedAtStation();
  if (truck.fuelTank >= kFullTank) FinishRefill();
}

void FuelStation::FinishRefill() {
  host->RefillEnded();
  host->PlayCoinsFalling();
  engine::Log(fmt::format("{}", PriceOf(cost) / kCoinsPerUnit));
  const int32_t charged = EndRefill(*targetVehicle);
  host->ShowPopup("Fuel", fmt::format("Fuel Cost {0}$ Has Been Deducted", charged));
  host->CoinsFallingSound();
}

void FuelStation::OutOfCoins() {
  engine::Log("No More cash!");
  EndRefill(*targetVehicle);
  host->FuelRefillButtonHide();
  host->NotEnoughMoneyToRefill();
}

int32_t FuelStation::EndRefill(VehicleController& truck) {
  if (!host->RunEnded()) truck.canControl = true;  // an ended run gives nothing back
  host->RefillEnded();
  // Never more than the balance, read in the same step as the coins are taken (another game may share the save).
  const int32_t charged = host->SpendCoins(PriceOf(cost));
  ShowProgress(false, truck.fuelTank);
  host->RefuelSoundStop();
  SetDrag(truck, kRestingDrag);
  return charged;
}

void FuelStation::ShowProgress(bool shown, float tank) {
  engine::GameObject* image = host->RefillImage();
  if (!image) return;
  if (shown)
    if (auto* bar = image->GetComponent<engine::UIImage>()) bar->fillAmount = tank / 100.0f;
  if (engine::GameObject* display = image->Parent()) display->SetActive(shown);
}

void FuelStation::TriggerExit(engine::Collider& other) {
  VehicleController* truck = VehicleOf(other);
  if (!truck || !host) return;
  // Driving off mid-refill ends it as running out of coins does, without that panel.
  if (host->RefillRequested()) EndRefill(targetVehicle ? *targetVehicle : *truck);
  targetVehicle = nullptr;
  host->FuelRefillButtonHide();
}

void FuelStation::RemapReferences(const engine::CloneMap& map) { map.Fix(targetVehicle); }

}  // namespace vehicle
