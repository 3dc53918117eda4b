// Autopilot.
#include "gameplay/autopilot.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <optional>

#include "core/settings_keys.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/road.h"
#include "engine/ui_button.h"
#include "gameplay/checkpoint_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "gameplay/pickup_system.h"
#include "vehicle/fuel_station.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel_collider.h"

namespace gameplay {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kCruise = 65.0f / 3.6f;   // m/s on open road
constexpr float kCornerG = 0.22f;         // sideways pull it allows itself in a bend
constexpr float kSlowing = 1.6f;          // m/s² it plans to brake with before a bend
constexpr float kLeaveRoad = 22.0f;       // metres before a stop off the road where it turns in
constexpr float kStationSpeed = 12.0f / 3.6f;
constexpr float kDescent = 40.0f / 3.6f;       // down a hill of 6% or more
constexpr float kSteepDescent = 30.0f / 3.6f;  // down 10% or more
constexpr float kNarrow = 25.0f / 3.6f;        // where the road narrows (bridges)
constexpr float kFuelMargin = 1.3f;       // plans for this much more fuel than it measures
constexpr float kFuelReserve = 8.0f;      // and keeps this much in the tank besides
constexpr double kSettle = 0.5;           // s the truck is left to settle on its wheels at the start
constexpr double kStuckAfter = 2.5;       // s at a standstill with the gas down before backing up
constexpr double kBackUp = 2.2;           // s of reversing to get free
constexpr double kCarryOnDelay = 3.0;     // s on the end panel before the window demo goes on

glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }

std::string Task(const PickupSystem* task) {
  if (!task) return "task";
  if (task->selectTaskType == PickupSystem::TaskType::Drop) return "drop";
  switch (task->selectPickupType) {
    case PickupSystem::PickupType::Wood: return "pickup wood";
    case PickupSystem::PickupType::Pipes: return "pickup pipes";
    case PickupSystem::PickupType::Barrels: return "pickup barrels";
    case PickupSystem::PickupType::Rocks: return "pickup rocks";
    case PickupSystem::PickupType::Haystacks: return "pickup haystacks";
  }
  return "pickup";
}

engine::UIButton* ButtonIn(engine::GameObject* parent, const char* name) {
  engine::GameObject* o = parent ? parent->FindChild(name) : nullptr;
  return o ? o->GetComponent<engine::UIButton>() : nullptr;
}

bool Shown(const engine::GameObject* o) { return o && o->ActiveInHierarchy(); }

// Where a trigger volume's middle is, on the ground plane.
glm::vec2 VolumeCentre(const engine::GameObject& o) {
  const auto* volume = o.GetComponent<engine::BoxCollider>();
  return Flat(o.WorldPose().Apply(volume ? volume->center : glm::vec3(0.0f)));
}

}  // namespace

// ---- One run: everything the autopilot holds about the level it drives ----

struct Autopilot::Run {
  struct Stop {
    glm::vec2 at{0.0f};
    float along = 0.0f;  // metres down the road
    const PickupSystem* task = nullptr;
  };

  GameManager* gm = nullptr;
  LevelManager* level = nullptr;
  vehicle::VehicleController* truck = nullptr;
  engine::GameObject* truckObject = nullptr;
  std::shared_ptr<const engine::Road> road;  // the level's own
  engine::Pose frame;             // the level's place in the world: the road's X, Z are the level's
  std::vector<float> speedLimit;  // m/s at each road sample, with braking for what follows
  std::vector<Stop> checkpoints, stations;
  std::vector<bool> stationUsed;

  engine::GameObject *messageBox = nullptr, *popup = nullptr, *notEnough = nullptr, *completePanel = nullptr,
                     *failPanel = nullptr, *alertPanel = nullptr, *fuelPanel = nullptr, *refillButtonObject = nullptr;
  engine::UIButton *messageOk = nullptr, *refill = nullptr, *popupOk = nullptr, *notEnoughOk = nullptr,
                   *next = nullptr, *restart = nullptr;

  int levelNumber = 1;  // as the menu numbers them
  float wheelbase = 0.0f;

  // Progress.
  double startTime = 0.0;
  size_t hint = 0;
  float along = 0.0f;
  float offRoad = 0.0f;
  int checkpointsDone = 0;
  int goalStation = -1;           // the station it is pulling into, or -1
  double atStationSince = -1.0;   // stood in the station this long without a refill button
  bool refilling = false;
  float tankBeforeRefill = 0.0f;
  int32_t coinsBeforeRefill = 0;

  // Fuel and coins.
  float lastTank = 0.0f;
  float fuelUsed = 0.0f;
  float driven = 0.0f;            // metres
  glm::vec2 lastAt{0.0f};
  float fuelUsedDriving = 0.0f;   // over `driven`, for the burn per metre
  int32_t startCoins = 0;

  // Getting unstuck and giving up.
  double stillSince = -1.0;
  double backUpUntil = -1.0;
  float backUpSteer = 0.0f;
  float lastThrottle = 0.0f;
  float headway = -1.0f;          // the least distance left to the goal so far (-1: none yet)
  double headwaySince = 0.0;

  bool saidDry = false;

  // The end.
  bool sawEnd = false;
  double endedAt = -1.0;
};

Autopilot::Autopilot(engine::Engine& e) : Autopilot(e, Options{}) {}
Autopilot::Autopilot(engine::Engine& e, Options o) : engine(e), options(o) {}
Autopilot::~Autopilot() = default;

bool Autopilot::Finished() const { return finished; }
bool Autopilot::Completed() const { return completed; }
const std::string& Autopilot::Outcome() const { return outcome; }

void Autopilot::Say(const Run& r, const std::string& what) const {
  engine::Log(fmt::format("autopilot level {}: {}", r.levelNumber, what));
}

void Autopilot::Finish(Run& r, const std::string& line, bool complete) {
  r.endedAt = engine.time.time;
  finished = true;
  completed = complete;
  outcome = fmt::format("autopilot level {}: {}", r.levelNumber, line);
  engine::Log(outcome);
}

void Autopilot::GiveUp(const std::string& why) {
  if (finished) return;
  if (run) {
    run->sawEnd = true;
    Finish(*run, why, false);
  } else {
    finished = true;
    outcome = "autopilot: " + why;
    engine::Log(outcome);
  }
  engine.input.throttle = engine.input.brake = engine.input.steer = engine.input.handbrake = 0.0f;
  engine.input.driveActive = false;
}

bool Autopilot::Bind() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->levelClone || !gm->playerClone) return false;
  auto* level = gm->levelClone->GetComponent<LevelManager>();
  auto* truck = gm->playerClone->GetComponent<vehicle::VehicleController>();
  if (!level || !truck || level->checkpoints.empty()) return false;

  auto r = std::make_unique<Run>();
  r->gm = gm;
  r->level = level;
  r->truck = truck;
  r->truckObject = gm->playerClone;
  r->levelNumber = gm->levelInddex + 1;

  // The level's road, and each checkpoint's distance along it.
  r->road = level->road;
  if (!r->road || r->road->Empty() || r->road->Checkpoints().size() != level->checkpoints.size()) return false;
  const engine::Road& road = *r->road;
  r->frame = gm->levelClone->WorldPose();
  for (size_t k = 0; k < level->checkpoints.size(); ++k) {
    Run::Stop stop;
    stop.at = VolumeCentre(*level->checkpoints[k]);
    stop.along = road.Checkpoints()[k];
    stop.task = level->checkpoints[k]->GetComponent<PickupSystem>();
    r->checkpoints.push_back(stop);
  }
  std::vector<vehicle::FuelStation*> stations;
  gm->levelClone->GetComponentsInChildren(stations);
  for (const vehicle::FuelStation* station : stations) {
    Run::Stop stop;
    stop.at = VolumeCentre(station->gameObject());
    stop.along = road.Project(Flat(r->frame.Inverse().Apply({stop.at.x, 0.0f, stop.at.y})), 0.0f);
    r->stations.push_back(stop);
  }
  std::sort(r->stations.begin(), r->stations.end(), [](const Run::Stop& a, const Run::Stop& b) { return a.along < b.along; });
  r->stationUsed.assign(r->stations.size(), false);

  // How fast each bit of road may be taken: what its bend allows, slower
  // down steep hills and over narrow bridges, and less where something
  // slower follows close behind.
  const auto& samples = road.Samples();
  r->speedLimit.resize(samples.size());
  float fullWidth = 0.0f;
  for (const engine::Road::Sample& q : samples) fullWidth = std::max(fullWidth, q.width);
  for (size_t i = 0; i < samples.size(); ++i) {
    const float bend = road.Curvature(samples[i].s);
    float limit = std::min(kCruise, std::sqrt(kCornerG * kGravity / std::max(bend, 1e-4f)));
    const size_t a = i >= 3 ? i - 3 : 0, b = std::min(i + 3, samples.size() - 1);
    const float run = samples[b].s - samples[a].s;
    const float grade = run > 0.5f ? (samples[b].height - samples[a].height) / run : 0.0f;
    if (grade < -0.06f) limit = std::min(limit, grade < -0.1f ? kSteepDescent : kDescent);
    if (samples[i].width < fullWidth - 0.5f) limit = std::min(limit, kNarrow);
    r->speedLimit[i] = limit;
  }
  for (size_t i = samples.size() - 1; i-- > 0;) {
    const float gap = samples[i + 1].s - samples[i].s;
    r->speedLimit[i] = std::min(r->speedLimit[i], std::sqrt(r->speedLimit[i + 1] * r->speedLimit[i + 1] + 2.0f * kSlowing * gap));
  }

  // The buttons a player would press.
  if (CheckpointManager::instance) {
    r->messageBox = CheckpointManager::instance->checkpointContainer;
    r->messageOk = ButtonIn(r->messageBox, "HideCheckpointMessage");
  }
  r->popup = gm->container;
  r->popupOk = ButtonIn(gm->container, "ClosePopup");
  r->notEnough = gm->notEnoughMoneyToRefill;
  r->notEnoughOk = ButtonIn(gm->notEnoughMoneyToRefill, "CloseNotEnoughMoney");
  r->refillButtonObject = gm->refillButton;
  r->refill = gm->refillButton ? gm->refillButton->GetComponent<engine::UIButton>() : nullptr;
  r->completePanel = gm->completePanel;
  r->failPanel = gm->failPanel;
  r->alertPanel = gm->AlertPanel;
  r->fuelPanel = gm->RewardedFuelPanel;
  r->next = ButtonIn(gm->completePanel, "LevelNext");
  r->restart = ButtonIn(gm->failPanel, "LevelRestart");

  r->startTime = engine.time.time;
  r->lastTank = truck->fuelTank;
  r->lastAt = Flat(truck->gameObject().Position());
  r->startCoins = engine.store().GetInt(core::keys::TotalCash);
  r->headwaySince = engine.time.time;
  r->checkpointsDone = level->checkpointNumber;
  run = std::move(r);
  finished = completed = false;
  outcome.clear();
  Say(*run, fmt::format("driving {} checkpoints, {:.0f} m of road, {} fuel station{}", run->checkpoints.size(),
                        run->road->Length(), run->stations.size(), run->stations.size() == 1 ? "" : "s"));
  return true;
}

void Autopilot::Apply() {
  if (engine.scenes.LoadCount() != boundLoad) {
    run.reset();
    boundLoad = engine.scenes.LoadCount();
  }
  if (!run && !Bind()) return;
  Drive(*run);
}

void Autopilot::Drive(Run& r) {
  engine::Input& input = engine.input;
  input.driveActive = true;
  input.throttle = input.brake = input.steer = input.handbrake = 0.0f;
  const double now = engine.time.time;
  vehicle::VehicleController& truck = *r.truck;

  // Book-keeping: fuel burnt (refills aside) and road covered.
  const glm::vec2 at = Flat(r.truckObject->Position());
  if (truck.fuelTank < r.lastTank) {
    r.fuelUsed += r.lastTank - truck.fuelTank;
    if (truck.canControl) r.fuelUsedDriving += r.lastTank - truck.fuelTank;
  }
  r.lastTank = truck.fuelTank;
  const float step = glm::distance(at, r.lastAt);
  if (truck.canControl && step < 5.0f) r.driven += step;  // a jump is a task setting the truck down
  r.lastAt = at;

  // The end of the run.
  if (r.sawEnd) {
    if (options.carryOn && r.endedAt >= 0.0 && now - r.endedAt > kCarryOnDelay) {
      if (completed && r.next) r.next->Click();
      else if (!completed && r.restart) r.restart->Click();
      r.endedAt = now + 1e9;  // once
    }
    input.driveActive = false;
    return;
  }
  if (Shown(r.completePanel)) {
    r.sawEnd = true;
    const int32_t coins = engine.store().GetInt(core::keys::TotalCash) - r.startCoins;
    Finish(r, fmt::format("complete in {:.1f} s, fuel used {:.1f}, coins {}", now - r.startTime, r.fuelUsed, coins), true);
    return;
  }
  if (Shown(r.failPanel)) {
    r.sawEnd = true;
    std::string why = "the level failed";
    if (Shown(r.alertPanel)) why = "an obstacle fell to the ground";
    else if (truck.fuelTank <= 0.0f || Shown(r.fuelPanel)) why = "out of fuel";
    else if (truck.IsOnSideOrRoof()) why = "the truck rolled over";
    Finish(r, fmt::format("failed after {:.1f} s: {}", now - r.startTime, why), false);
    return;
  }

  // A checkpoint done since the last frame.
  while (r.checkpointsDone < r.level->checkpointNumber && r.checkpointsDone < static_cast<int>(r.checkpoints.size())) {
    const Run::Stop& done = r.checkpoints[static_cast<size_t>(r.checkpointsDone)];
    ++r.checkpointsDone;
    Say(r, fmt::format("checkpoint {} of {} ({}) done at {:.1f} s, {:.0f} m, fuel {:.1f}", r.checkpointsDone,
                       r.checkpoints.size(), Task(done.task), now - r.startTime, done.along, truck.fuelTank));
    r.headway = -1.0f;
    r.headwaySince = now;
  }

  // Boxes to dismiss, as a player would.
  if (Shown(r.messageBox) && r.messageOk) r.messageOk->Click();
  if (Shown(r.popup) && r.popupOk) r.popupOk->Click();
  if (Shown(r.notEnough) && r.notEnoughOk) {
    Say(r, "not enough coins for a full tank");
    r.notEnoughOk->Click();
  }

  // A refill under way: hands off until it ends.
  if (r.refilling) {
    if (r.gm->startRefill) return;
    r.refilling = false;
    r.stationUsed[static_cast<size_t>(r.goalStation)] = true;
    const int32_t paid = r.coinsBeforeRefill - engine.store().GetInt(core::keys::TotalCash);
    if (truck.fuelTank > r.tankBeforeRefill + 0.5f)
      Say(r, fmt::format("refilled at station {}: fuel {:.1f} to {:.1f} for {} coins", r.goalStation + 1,
                         r.tankBeforeRefill, truck.fuelTank, paid));
    else
      Say(r, fmt::format("no fuel bought at station {}", r.goalStation + 1));
    r.goalStation = -1;
    r.headway = -1.0f;
    r.headwaySince = now;
  }

  if (!truck.canControl || now - r.startTime < kSettle) return;  // a task has the truck, or it is still settling
  const int next = r.level->checkpointNumber;
  if (next >= static_cast<int>(r.checkpoints.size())) {
    input.handbrake = 1.0f;  // all done: wait for the level to complete
    return;
  }

  // Where the truck is on the road.
  const engine::Road& road = *r.road;
  const glm::vec2 onLevel = Flat(r.frame.Inverse().Apply(r.truckObject->Position()));
  const auto roadAt = [&](float s) { return Flat(r.frame.Apply(road.At(s))); };
  r.along = road.Track(onLevel, r.hint, &r.offRoad);
  if (r.offRoad > 30.0f) {
    r.along = road.Project(onLevel, 0.0f, &r.offRoad);  // lost the thread (a task set it down elsewhere)
    r.hint = 0;
    road.Track(onLevel, r.hint);
  }
  const Run::Stop& checkpoint = r.checkpoints[static_cast<size_t>(next)];

  // Fuel: pull into the next station on the way when what is left will not
  // carry the truck past the station after it (or to the last checkpoint).
  const float rate = std::max(truck.fuelConsumptionRate, 0.01f);
  const float perMetre = r.driven > 400.0f ? std::max(r.fuelUsedDriving / r.driven, 0.004f * rate) : 0.02f * rate;
  if (r.goalStation < 0) {
    for (size_t i = 0; i < r.stations.size(); ++i) {
      const Run::Stop& station = r.stations[i];
      if (r.stationUsed[i] || station.along < r.along - 5.0f || station.along > checkpoint.along + 40.0f) continue;
      float further = r.checkpoints.back().along;
      for (size_t j = i + 1; j < r.stations.size(); ++j)
        if (r.stations[j].along > station.along + 50.0f) {
          further = std::min(further, r.stations[j].along);
          break;
        }
      const float atStation = truck.fuelTank - perMetre * (station.along - r.along);
      const float need = perMetre * std::max(0.0f, further - station.along) * kFuelMargin + kFuelReserve;
      if (atStation < need && truck.fuelTank < truck.fuelTankCapacity - 10.0f) {
        r.goalStation = static_cast<int>(i);
        Say(r, fmt::format("heading for fuel station {}: fuel {:.1f}, about {:.1f} needed past it", i + 1,
                           truck.fuelTank, need));
      } else {
        r.stationUsed[i] = true;  // passed by: enough fuel for what follows
      }
      break;
    }
  }
  const bool toStation = r.goalStation >= 0;
  const Run::Stop& goal = toStation ? r.stations[static_cast<size_t>(r.goalStation)] : checkpoint;

  // No headway towards the goal for too long: give up rather than drive forever.
  const float remaining = glm::distance(at, goal.at) + std::max(0.0f, goal.along - r.along);
  if (r.headway < 0.0f || remaining < r.headway - 3.0f) {
    r.headway = remaining;
    r.headwaySince = now;
  } else if (now - r.headwaySince > options.stuckSeconds) {
    Finish(r, fmt::format("failed after {:.1f} s: stuck {:.0f} m short of {} {}", now - r.startTime, remaining,
                          toStation ? "fuel station" : "checkpoint", toStation ? r.goalStation + 1 : next + 1), false);
    r.sawEnd = true;
    input.driveActive = false;
    return;
  }

  // Steering: pure pursuit of a point on the road ahead, or of the goal itself once near it.
  const glm::vec3 f3 = r.truckObject->Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec2 forward = glm::length(Flat(f3)) > 1e-3f ? glm::normalize(Flat(f3)) : glm::vec2(0.0f, 1.0f);
  const glm::vec2 right{-forward.y, forward.x};  // facing +Z, the right hand is -X
  const float speed = truck.ForwardSpeed() / 3.6f;
  const float lookAhead = std::clamp(5.0f + 0.6f * std::abs(speed), 6.0f, 22.0f);
  const float toGoal = glm::distance(at, goal.at);
  const bool nearGoal = goal.along - r.along < (toStation ? kLeaveRoad : lookAhead) || toGoal < lookAhead;
  glm::vec2 aim = nearGoal ? goal.at : roadAt(std::min(r.along + lookAhead, goal.along));
  if (!nearGoal && r.offRoad > 8.0f) aim = roadAt(r.along + 4.0f);  // back onto the road first
  const glm::vec2 to = aim - at;
  const float alpha = std::atan2(glm::dot(to, right), glm::dot(to, forward));
  if (r.wheelbase <= 0.0f) {
    float front = 0.0f, rear = 0.0f, fronts = 0.0f, rears = 0.0f;
    for (const vehicle::WheelCollider* w : truck.Wheels()) {
      const float z = w->gameObject().LocalPose().position.z;
      (w->steer ? front : rear) += z;
      (w->steer ? fronts : rears) += 1.0f;
    }
    if (fronts > 0.0f && rears > 0.0f) r.wheelbase = std::abs(front / fronts - rear / rears);
  }
  const float wheelbase = r.wheelbase > 0.0f ? r.wheelbase : 4.5f;
  const float distance = std::max(glm::length(to), 1.0f);
  const float wantLock = glm::degrees(std::atan(2.0f * wheelbase * std::sin(alpha) / distance));
  float limit = truck.maxSteerAngle;
  if (std::abs(speed) > 0.1f)
    limit = std::min(limit, glm::degrees(std::atan(wheelbase * truck.steerLateralG * kGravity / (speed * speed))));
  limit = std::max(limit, std::min(truck.minSteerAngle, truck.maxSteerAngle));
  float steer = std::abs(alpha) > 1.57f ? (alpha > 0.0f ? 1.0f : -1.0f) : std::clamp(wantLock / limit, -1.0f, 1.0f);

  // Speed: what the road allows here, less near a stop that must be made at rest.
  float target = kCruise;
  if (!r.speedLimit.empty()) target = r.speedLimit[std::min(r.hint, r.speedLimit.size() - 1)];
  if (r.offRoad > 6.0f) target = std::min(target, 6.0f);
  if (std::abs(alpha) > 0.6f) target = std::min(target, 5.0f);  // a sharp turn onto the line
  if (toStation) {
    const float left = std::max(0.0f, toGoal - 1.0f);
    target = std::min(target, std::max(kStationSpeed, std::sqrt(2.0f * kSlowing * std::max(0.0f, remaining - toGoal))));
    if (toGoal < kLeaveRoad) target = std::min(target, std::sqrt(2.0f * 1.0f * left) + 0.3f);
  }

  // At the station: come to rest inside it, then press the refill button.
  if (toStation && (toGoal < 2.0f || (Shown(r.refillButtonObject) && toGoal < 3.5f))) {
    if (std::abs(speed) > 0.8f) {
      input.brake = 1.0f;
    } else {
      input.handbrake = 1.0f;
      if (Shown(r.refillButtonObject) && r.refill) {
        r.tankBeforeRefill = truck.fuelTank;
        r.coinsBeforeRefill = engine.store().GetInt(core::keys::TotalCash);
        r.refill->Click();
        r.refilling = r.gm->startRefill;
        if (!r.refilling) {
          Say(r, fmt::format("the refill at station {} did not start", r.goalStation + 1));
          r.stationUsed[static_cast<size_t>(r.goalStation)] = true;
          r.goalStation = -1;
        }
      } else if (r.atStationSince < 0.0) {
        r.atStationSince = now;
      } else if (now - r.atStationSince > 3.0) {
        Say(r, fmt::format("no refill button at station {}", r.goalStation + 1));
        r.stationUsed[static_cast<size_t>(r.goalStation)] = true;
        r.goalStation = -1;
        r.atStationSince = -1.0;
      }
    }
    input.steer = 0.0f;
    return;
  }
  r.atStationSince = -1.0;

  // A dry tank gives no drive: nothing to do but wait for the level to end.
  if (truck.fuelTank <= 0.0f) {
    if (!r.saidDry) Say(r, fmt::format("out of fuel at {:.0f} m", r.along));
    r.saidDry = true;
    input.handbrake = 1.0f;
    return;
  }

  // Stuck against something: back up with the wheels the other way, then try again.
  if (now < r.backUpUntil) {
    input.brake = 1.0f;  // held at a standstill, the brake selects reverse and drives it
    input.steer = r.backUpSteer;
    return;
  }
  if (std::abs(speed) < 0.3f && r.lastThrottle > 0.3f) {
    if (r.stillSince < 0.0) r.stillSince = now;
    if (now - r.stillSince > kStuckAfter) {
      r.backUpUntil = now + kBackUp;
      r.backUpSteer = steer > 0.0f ? -1.0f : 1.0f;
      r.stillSince = -1.0;
      Say(r, fmt::format("backing up at {:.0f} m", r.along));
      return;
    }
  } else {
    r.stillSince = -1.0;
  }

  const float error = target - speed;
  if (truck.Reversing()) {
    input.throttle = 1.0f;  // the gas first stops it, then selects forward
  } else if (error > -0.8f) {
    input.throttle = std::clamp(0.35f + 0.3f * error, 0.0f, 1.0f);
  } else {
    input.brake = std::clamp(-0.25f * (error + 0.8f), 0.05f, 1.0f);
  }
  input.steer = steer;
  r.lastThrottle = input.throttle;
}

}  // namespace gameplay
