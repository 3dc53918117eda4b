// The game's script commands and the state they keep between lines.
#include "scripting/game_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <memory>
#include <optional>

#include "ads/adnet/house_ads.h"
#include "ads/ads_inapp_manager.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "engine/ui_image.h"
#include "gameplay/animal_animation_controller.h"
#include "gameplay/autopilot.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "gameplay/object_manager.h"
#include "promo/cross_promo.h"
#include "runtime/headless/script_driver.h"
#include "vehicle/fuel_station.h"
#include "vehicle/vehicle_controller.h"

namespace scripting {
namespace {

using runtime::ParseSeconds;
using runtime::StepFrame;
// Gives scripts commands that move the truck, run the autopilot, handle ads and report on the
// game. AddGameCommands registers them in the driver's table, and those that need memory share one
// GameCommands object per driver. Most level commands first ask RunningLevel for a level and
// truck, then move things through Teleport and log an answer line, while a command that cannot do
// its work returns through the driver's Fail. A rolled truck is the one lasting effect: its pose
// is applied again before each frame until another command or a scene change ends it.
constexpr double kFrameStep = runtime::ScriptDriver::kFrameStep;

// The top of whatever tagged "Ground" lies under (x, z): terrains and boxes.
std::optional<float> GroundHeightAt(const engine::Engine& e, float x, float z) {
  // Stays empty until something qualifies, so callers can tell no ground from ground at height 0.
  // The highest surface wins: a box top at 6 m over terrain at 4 m gives 6.
  std::optional<float> top;
  const auto consider = [&](float y) { top = top ? std::max(*top, y) : y; };
  for (const engine::Terrain* terrain : e.FindComponents<engine::Terrain>()) {
    const engine::GameObject& o = terrain->gameObject();
    if (o.tag != "Ground" || !o.ActiveInHierarchy()) continue;
    consider(terrain->WorldHeightAt(x, z));
  }
  for (const engine::BoxCollider* box : e.FindComponents<engine::BoxCollider>()) {
    const engine::GameObject& o = box->gameObject();
    if (o.tag != "Ground" || box->isTrigger || !box->IsActiveAndEnabled()) continue;
    const engine::Pose pose = o.WorldPose();
    // The point is tested in the box's own frame, so a box turned to any heading is checked along
    // its own sides. A box 4 m wide accepts local x from -2 to 2.
    const glm::vec3 local = pose.Inverse().Apply({x, 0.0f, z}) - box->center;
    if (std::abs(local.x) > box->size.x * 0.5f || std::abs(local.z) > box->size.z * 0.5f) continue;
    consider(pose.Apply(box->center + glm::vec3(local.x, box->size.y * 0.5f, local.z)).y);
  }
  return top;
}

// The heading alone of a rotation: what is left of it once it stands upright.
glm::quat Upright(const glm::quat& rotation) {
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  // A truck facing straight up or down has no heading to keep, so it gets the identity rotation
  // instead of an angle made from near-zero numbers.
  if (std::abs(forward.x) + std::abs(forward.z) < 1e-4f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Facing +X gives atan2(1, 0), a quarter turn about the vertical, which carries +Z onto +X.
  return glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

// Both velocities are zeroed along with the move, or the body would carry its old motion into the
// new place. An object without a rigid body is just moved.
void Teleport(engine::GameObject& object, const engine::Pose& pose) {
  object.SetPosition(pose.position);
  object.SetRotation(pose.rotation);
  if (auto* body = object.GetComponent<engine::RigidBody>()) {
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
}

// Returns the manager only when both the level and the truck exist, so callers use levelClone and
// playerClone without testing them again.
gameplay::GameManager* RunningLevel() {
  auto* gm = gameplay::GameManager::instance;
  return gm && gm->levelClone && gm->playerClone ? gm : nullptr;
}

// The truck's height above the ground, kept when it is moved, within reason.
float Clearance(const engine::Engine& e, const engine::GameObject& truck) {
  const glm::vec3 at = truck.Position();
  const std::optional<float> ground = GroundHeightAt(e, at.x, at.z);
  // A truck caught 3.4 m up in a jump counts as 2 m, and one sunk to 0.2 m counts as 0.5 m. With
  // no ground below it the answer is 1 m.
  return ground ? std::clamp(at.y - *ground, 0.5f, 2.0f) : 1.0f;
}

// "KIND NETWORK TIER" of the ad on top; network B has one placement of each kind.
std::string Describe(const adnet::FullScreenAd& ad) {
  int tier = 1;
  // Tier 0 means there was no ads manager to ask.
  if (ad.network == 'A') tier = ads::AdsInappManager::instance ? ads::AdsInappManager::instance->TierOf(ad.ad) : 0;
  return fmt::format("{} {} {}", adnet::AdKindName(ad.kind), ad.network, tier);
}

// What the commands keep between lines of one script run (one driver).
class GameCommands {
 public:
  // The driver is held by reference, and AddGameCommands compares its address to tell one script
  // run from another.
  explicit GameCommands(runtime::ScriptDriver& driver) : driver(driver), engine(driver.engine) {}

  bool Ad(const std::string& what);
  bool DriveTo(const std::string& where);
  bool Roll();
  bool GroundObstacle();
  bool HitAnimal();
  bool Autopilot(const std::string& limit);
  bool Fuel(const std::string& rest);
  bool CheckpointDone();
  bool Opened();
  // Holds the truck where `roll` laid it, before each frame.
  void HoldRolledTruck();

  runtime::ScriptDriver& driver;

 private:
  bool Fail(const std::string& what) { return driver.Fail(what); }
  bool Interrupted() { return driver.Interrupted(); }
  // Sets the truck down upright and at rest over `at`, at its height above the ground.
  void SetTruckDown(engine::GameObject& truck, glm::vec3 at);

  engine::Engine& engine;
  size_t openedSeen = 0;  // URLs of the platform opener already printed
  struct Hold {
    engine::Pose pose;
    int sceneLoad = 0;  // the hold ends with the scene it was made in
  };
  // Empty unless the truck is being held on its side.
  std::optional<Hold> rolled;
};

bool GameCommands::Ad(const std::string& what) {
  adnet::HouseAds* house = adnet::HouseAds::instance;
  if (!house || !house->FullScreenUp()) {
    // The word is checked even when no ad is up, so a misspelt command fails instead of answering
    // "ad none".
    if (what != "" && what != "close" && what != "watch") return Fail("ad knows '', 'close' and 'watch'");
    engine::Log("ad none");
    return true;
  }
  // Described before closing, because afterwards the top of the stack may be another ad or
  // nothing.
  const std::string shown = Describe(house->fullScreen.back());
  if (what.empty()) {
    engine::Log("ad " + shown);
    return true;
  }
  if (what == "watch") {
    // Runs game frames until the countdown reaches zero. The top ad is read afresh each round,
    // since a frame may change the stack.
    while (house->FullScreenUp() && house->fullScreen.back().Countdown() > 0 && !engine.platform.quitRequested) {
      // An interruption leaves the ad open and logs nothing, yet is not a failure of the command.
      if (Interrupted()) return true;
      StepFrame(engine, kFrameStep);
    }
  } else if (what != "close") {
    return Fail("ad knows '', 'close' and 'watch'");
  }
  house->CloseTop();
  engine::Log(fmt::format("ad {} {}", what == "watch" ? "watched" : "closed", shown));
  return true;
}

void GameCommands::HoldRolledTruck() {
  if (!rolled) return;
  gameplay::GameManager* gm = RunningLevel();
  // The load count also catches a reload of the same scene: a hold made at count 3 is dropped once
  // the count reads 4, so a new truck is not laid on its side.
  if (!gm || rolled->sceneLoad != engine.scenes.LoadCount()) {
    rolled.reset();
    return;
  }
  Teleport(*gm->playerClone, rolled->pose);
}

bool GameCommands::DriveTo(const std::string& where) {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  auto* level = gm->levelClone->GetComponent<gameplay::LevelManager>();
  engine::GameObject& truck = *gm->playerClone;
  glm::vec3 target;
  std::string answer = "drive-to " + where;
  if (where == "checkpoint") {
    const int32_t n = level->checkpointNumber;
    // The number can lie outside the list; with three checkpoints only 0 to 2 pass.
    if (n < 0 || n >= static_cast<int32_t>(level->checkpoints.size())) return Fail("no checkpoint is waiting");
    const auto onRoad = level->road ? level->road->CheckpointAt(static_cast<size_t>(n)) : std::nullopt;
    if (!onRoad) return Fail("the level's road has no such checkpoint");
    // The road gives the checkpoint in the level's own space, so it goes through the level's pose
    // to reach the world.
    target = gm->levelClone->WorldPose().Apply(*onRoad);
    answer += fmt::format(" {}", n);
  } else if (where == "station") {
    std::vector<vehicle::FuelStation*> stations;
    gm->levelClone->GetComponentsInChildren(stations);
    if (stations.empty()) return Fail("the level has no fuel station");
    const engine::GameObject& station = stations.front()->gameObject();
    const auto* volume = station.GetComponent<engine::BoxCollider>();
    // Aims at the middle of the station's box, which may lie away from the object's origin;
    // without a box the origin serves.
    target = station.WorldPose().Apply(volume ? volume->center : glm::vec3(0.0f));
  } else if (where == "spawn") {
    // The hold has to go, or the next frame would lay the truck back on its side. The spawn pose
    // is then used as it stands, with no ground measured.
    rolled.reset();
    Teleport(truck, level->playerSpawnPoint->WorldPose());
    engine::Log(answer);
    return true;
  } else {
    return Fail("drive-to knows checkpoint, station and spawn");
  }
  SetTruckDown(truck, target);
  engine::Log(answer);
  return true;
}

void GameCommands::SetTruckDown(engine::GameObject& truck, glm::vec3 at) {
  // A rolled truck is held at a height chosen for lying on its side, which says nothing of how it
  // stands, so 1 m is used instead. This must be read before the reset below clears the hold.
  const float clearance = rolled ? 1.0f : Clearance(engine, truck);
  rolled.reset();
  const std::optional<float> ground = GroundHeightAt(engine, at.x, at.z);
  // The height passed in is replaced: ground at 12 m with a clearance of 0.9 gives 12.9. Where
  // there is no ground, the truck keeps its present height.
  at.y = ground ? *ground + clearance : truck.Position().y;
  Teleport(truck, {at, Upright(truck.Rotation())});
}

bool GameCommands::Roll() {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  engine::GameObject& truck = *gm->playerClone;
  glm::vec3 at = truck.Position();
  const std::optional<float> ground = GroundHeightAt(engine, at.x, at.z);
  at.y = (ground ? *ground : at.y) + 1.5f;  // clear of the ground on its side
  // The quarter turn about z acts first, in the truck's own axes, and the heading after it, so the
  // truck lies on its side whichever way it faced. Rolling again replaces the earlier hold.
  rolled = Hold{{at, Upright(truck.Rotation()) * engine::Euler(0.0f, 0.0f, 90.0f)}, engine.scenes.LoadCount()};
  // Applied at once, so the truck already lies there when the answer is logged, without waiting
  // for a frame.
  HoldRolledTruck();
  engine::Log("roll");
  return true;
}

bool GameCommands::GroundObstacle() {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  std::vector<gameplay::ObjectManager*> obstacles;
  gm->levelClone->GetComponentsInChildren(obstacles);
  // Disabled obstacles are dropped first, so the one taken below is the first that is still live.
  std::erase_if(obstacles, [](const gameplay::ObjectManager* o) { return !o->IsActiveAndEnabled(); });
  if (obstacles.empty()) return Fail("the level has no obstacle");
  engine::GameObject& obstacle = obstacles.front()->gameObject();
  // Set it down just into the ground 3 m beside where it stands, clear of its stand.
  glm::vec3 at = obstacle.Position() + glm::vec3(3.0f, 0.0f, 0.0f);
  const std::optional<float> ground = GroundHeightAt(engine, at.x, at.z);
  if (!ground) return Fail("no ground under the obstacle");
  const auto* box = obstacle.GetComponent<engine::BoxCollider>();
  // The distance from the object's origin down to the bottom of its box: a height of 2 with the
  // centre 0.5 above the origin gives 0.5.
  const float below = box ? box->size.y * 0.5f - box->center.y : 0.5f;
  // Sunk by 2 cm so that the box overlaps the ground instead of merely touching it: ground at 10
  // and 0.5 below the origin give 10.48.
  at.y = *ground + below - 0.02f;
  Teleport(obstacle, {at, Upright(obstacle.Rotation())});
  engine::Log("ground-obstacle " + obstacle.name);
  return true;
}

bool GameCommands::HitAnimal() {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  std::vector<gameplay::AnimalAnimationController*> animals;
  gm->levelClone->GetComponentsInChildren(animals);
  for (gameplay::AnimalAnimationController* animal : animals) {
    const auto* volume = animal->gameObject().GetComponent<engine::BoxCollider>();
    // An animal whose controller or box is off is passed over, so repeating the command moves on
    // to the next one once the last has been switched off.
    if (!animal->IsActiveAndEnabled() || !volume || !volume->IsActiveAndEnabled()) continue;
    // The truck arrives at rest, so the hit comes from its overlapping the animal's box, not from
    // speed. This also ends a roll.
    SetTruckDown(*gm->playerClone, animal->gameObject().WorldPose().Apply(volume->center));
    engine::Log("hit-animal " + animal->gameObject().name);
    return true;
  }
  return Fail("the level has no animal left to hit");
}

bool GameCommands::Autopilot(const std::string& limit) {
  double seconds = kAutopilotLimit;
  // No argument keeps the default limit; zero, negative and unreadable values are refused.
  if (!limit.empty() && (!ParseSeconds(limit, seconds) || seconds <= 0.0))
    return Fail("autopilot takes a number of seconds, or nothing");
  if (engine.scenes.ActiveName() != "Gameplay") return Fail("no level is running");
  gameplay::Autopilot pilot(engine);
  // The limit is game time turned into a whole number of frames: with a step of 0.02 s, 10 s would
  // be 500 frames, however long they take to run.
  const long frames = std::lround(seconds / kFrameStep);
  for (long i = 0; i < frames && !pilot.Finished() && !engine.platform.quitRequested; ++i) {
    if (Interrupted()) break;
    // The hold and the pilot's input both go in before the frame that acts on them.
    HoldRolledTruck();
    pilot.Apply();
    engine.Frame(kFrameStep);
  }
  // Stopped from outside, it did not give up: the quit line says what happened.
  if (!pilot.Finished() && !driver.QuitRequested())
    pilot.GiveUp(fmt::format("gave up after {:g} s of driving", seconds));
  // The pilot's last input would otherwise stay set and keep the truck driving after the command
  // ends.
  engine.input.throttle = engine.input.brake = engine.input.steer = engine.input.handbrake = 0.0f;
  engine.input.driveActive = false;
  // A quit requested during the drive is passed on to the driver, so that the script stops too.
  if (engine.platform.quitRequested) driver.Quit();
  return true;
}

bool GameCommands::Fuel(const std::string& rest) {
  double units = 0;
  if (!ParseSeconds(rest, units)) return Fail("fuel needs a number of fuel units");
  gameplay::GameManager* gm = RunningLevel();
  auto* truck = gm ? gm->playerClone->GetComponent<vehicle::VehicleController>() : nullptr;
  if (!truck) return Fail("no truck is running");
  // Capped at the tank's capacity: 80 units into a tank of 60 leaves 60.
  truck->fuelTank = std::min(static_cast<float>(units), truck->fuelTankCapacity);
  if (units > 0.0) gm->FuelAddedAtStation();  // fuel in the tank ends a dry spell, as a refill does (no payout)
  engine::Log(fmt::format("fuel {}", rest));
  return true;
}

bool GameCommands::CheckpointDone() {
  auto* gm = gameplay::GameManager::instance;
  // Asks only for a level, not a truck, so it does not go through RunningLevel.
  auto* level = gm && gm->levelClone ? gm->levelClone->GetComponent<gameplay::LevelManager>() : nullptr;
  if (!level) return Fail("no level is running");
  // Logged before the call below, which may move the number on, so the line names the checkpoint
  // being completed.
  engine::Log(fmt::format("checkpoint-done {}", level->checkpointNumber));
  level->CheckpointComplete();
  return true;
}

bool GameCommands::Opened() {
  const auto& urls = engine.platform.openedUrls;
  // The count of printed URLs lasts between calls: after two have been printed, a third is printed
  // alone, and a further call answers "opened none".
  if (openedSeen >= urls.size()) engine::Log("opened none");
  for (; openedSeen < urls.size(); ++openedSeen) engine::Log("opened " + urls[openedSeen]);
  return true;
}

bool Promo(runtime::ScriptDriver&, const std::string&) {
  const promo::CrossPromo* cp = promo::CrossPromo::i;
  // Counts as shown only if the icon and its parents are active.
  const bool shown = cp && cp->cpIcon && cp->cpIcon->gameObject().ActiveInHierarchy();
  engine::Log(shown ? fmt::format("promo shown {}", cp->appPackage) : std::string("promo hidden"));
  return true;
}

bool Clock(runtime::ScriptDriver& d, const std::string& rest) {
  // `clock` prints the wall clock; `clock +S` / `clock -S` moves it S seconds.
  if (!rest.empty()) {
    int64_t seconds = 0;
    const bool signedNumber = rest[0] == '+' || rest[0] == '-';
    // The sign is required, so "clock 60" fails instead of leaving it unclear whether 60 is a time
    // or a shift; "clock +60" moves it a minute on.
    if (!signedNumber || !runtime::ParseInt(rest, seconds, true))
      return d.Fail("clock takes +S or -S, a whole number of seconds");
    d.engine.clock.Move(seconds);
  }
  engine::Log(fmt::format("clock {}", d.engine.clock.Now()));
  return true;
}

bool Sound(runtime::ScriptDriver& d, const std::string&) {
  engine::Log(d.engine.audioPaused ? "sound off" : "sound on");  // the engine's global audio pause
  return true;
}

}  // namespace

void AddGameCommands(runtime::ScriptTable& table) {
  // One set of state per script run: a table may serve more than one driver.
  auto state = std::make_shared<std::unique_ptr<GameCommands>>();
  const auto of = [state](runtime::ScriptDriver& d) -> GameCommands& {
    // Made on first use. Another driver gets a fresh object, which drops the earlier run's hold
    // and its count of printed URLs.
    if (!*state || &(*state)->driver != &d) *state = std::make_unique<GameCommands>(d);
    return **state;
  };
  using Method = bool (GameCommands::*)(const std::string&);
  // Adapts a method that takes the rest of the line to the table's signature, looking the state up
  // at call time because it may not exist yet.
  const auto with = [of](Method method) {
    return [of, method](runtime::ScriptDriver& d, const std::string& rest) { return (of(d).*method)(rest); };
  };
  // The same for methods without an argument; text after the command's name is ignored.
  const auto without = [of](bool (GameCommands::*method)()) {
    return [of, method](runtime::ScriptDriver& d, const std::string&) { return (of(d).*method)(); };
  };
  table.Add({"drive-to", "checkpoint|station|spawn",
             "sets the truck down at rest in the current checkpoint, the first fuel station, or the spawn point",
             with(&GameCommands::DriveTo)});
  table.Add({"autopilot", "[S]", "drives the running level to its end, at most S seconds of game time",
             with(&GameCommands::Autopilot)});
  table.Add({"fuel", "X", "sets the truck's tank to X units", with(&GameCommands::Fuel)});
  table.Add({"roll", "", "lays the truck on its side and holds it there", without(&GameCommands::Roll)});
  table.Add({"ground-obstacle", "", "sets the level's first obstacle down onto the ground",
             without(&GameCommands::GroundObstacle)});
  table.Add({"hit-animal", "", "drives the truck into the level's first animal not struck yet",
             without(&GameCommands::HitAnimal)});
  table.Add({"checkpoint-done", "", "advances the checkpoint chain by one without its task",
             without(&GameCommands::CheckpointDone)});
  table.Add({"ad", "[close|watch]", "the full-screen ad on top; closes it, or watches it to its end",
             with(&GameCommands::Ad)});
  table.Add({"opened", "", "the URLs handed to the platform opener since the last `opened`",
             without(&GameCommands::Opened)});
  table.Add({"promo", "", "the cross-promotion icon's state", Promo});
  table.Add({"clock", "[+S|-S]", "prints the wall clock, or moves it S seconds first", Clock});
  table.Add({"sound", "", "is all sound on (the engine's global audio pause)?", Sound});
  // Keeps a rolled truck in place between commands, whichever of them runs the frames. With
  // nothing rolled it returns at once.
  table.AddBeforeFrame([of](runtime::ScriptDriver& d) { of(d).HoldRolledTruck(); });
}

}  // namespace scripting
