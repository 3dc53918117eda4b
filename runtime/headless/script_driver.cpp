// ScriptDriver: the headless script commands.
#include "runtime/headless/script_driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <sstream>

#include "ads/adnet/house_ads.h"
#include "ads/ads_inapp_manager.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "engine/settings_store.h"
#include "engine/terrain.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "gameplay/animal_animation_controller.h"
#include "gameplay/autopilot.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "gameplay/object_manager.h"
#include "promo/cross_promo.h"
#include "runtime/quit_signals.h"
#include "runtime/render/ui_order.h"
#include "vehicle/fuel_station.h"
#include "vehicle/vehicle_controller.h"

namespace runtime {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A whole number with at most one sign: a minus, or a plus where `plus`
// allows it (from_chars takes a minus itself, never a plus).
template <class Int>
bool ParseInt(std::string_view text, Int& out, bool plus = false) {
  if (plus && text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return false;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Plain decimal only ("2", "0.5", ".25"): no sign, exponent, hex, inf or nan.
bool ParseSeconds(const std::string& text, double& out) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (!std::all_of(whole.begin(), whole.end(), digit) || !std::all_of(fraction.begin(), fraction.end(), digit))
    return false;
  try {
    out = std::stod(text);
  } catch (...) {
    return false;
  }
  return std::isfinite(out);
}

// The top of whatever tagged "Ground" lies under (x, z): terrains and boxes.
std::optional<float> GroundHeightAt(const engine::Engine& e, float x, float z) {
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
    const glm::vec3 local = pose.Inverse().Apply({x, 0.0f, z}) - box->center;
    if (std::abs(local.x) > box->size.x * 0.5f || std::abs(local.z) > box->size.z * 0.5f) continue;
    consider(pose.Apply(box->center + glm::vec3(local.x, box->size.y * 0.5f, local.z)).y);
  }
  return top;
}

// The heading alone of a rotation: what is left of it once it stands upright.
glm::quat Upright(const glm::quat& rotation) {
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  if (std::abs(forward.x) + std::abs(forward.z) < 1e-4f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

void Teleport(engine::GameObject& object, const engine::Pose& pose) {
  object.SetPosition(pose.position);
  object.SetRotation(pose.rotation);
  if (auto* body = object.GetComponent<engine::RigidBody>()) {
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
}

gameplay::GameManager* RunningLevel() {
  auto* gm = gameplay::GameManager::instance;
  return gm && gm->levelClone && gm->playerClone ? gm : nullptr;
}

// The truck's height above the ground, kept when it is moved, within reason.
float Clearance(const engine::Engine& e, const engine::GameObject& truck) {
  const glm::vec3 at = truck.Position();
  const std::optional<float> ground = GroundHeightAt(e, at.x, at.z);
  return ground ? std::clamp(at.y - *ground, 0.5f, 2.0f) : 1.0f;
}

}  // namespace

bool ScriptDriver::Fail(const std::string& what) {
  engine::Log(fmt::format("script error at line {}: {}", lineNumber, what));
  return false;
}

bool ScriptDriver::Interrupted() {
  const int signal = QuitSignal();
  if (!signal) return false;
  if (!engine.platform.quitRequested) {
    engine::Log(fmt::format("{}: quitting", QuitSignalName(signal)));
    engine.platform.Quit();
  }
  quit = true;
  return true;
}

void ScriptDriver::RunFrames(double seconds) {
  const long frames = std::lround(seconds / kFrameStep);
  for (long i = 0; i < frames && !engine.platform.quitRequested; ++i) {
    if (Interrupted()) break;
    HoldRolledTruck();
    StepFrame(engine, kFrameStep);
  }
}

void StepFrame(engine::Engine& engine, double realSeconds) {
  // Behind a full-screen ad the game stands still, as a phone app does;
  // only the ad's own clock runs.
  adnet::HouseAds* house = adnet::HouseAds::instance;
  const bool adUp = house && house->FullScreenUp();
  engine.Frame(adUp ? 0.0 : realSeconds);
  if (adUp) house->Advance(realSeconds);
}

namespace {

// "KIND NETWORK TIER" of the ad on top; network B has one placement of each kind.
std::string Describe(const adnet::FullScreenAd& ad) {
  int tier = 1;
  if (ad.network == 'A') tier = ads::AdsInappManager::instance ? ads::AdsInappManager::instance->TierOf(ad.ad) : 0;
  return fmt::format("{} {} {}", adnet::AdKindName(ad.kind), ad.network, tier);
}

}  // namespace

bool ScriptDriver::Ad(const std::string& what) {
  adnet::HouseAds* house = adnet::HouseAds::instance;
  if (!house || !house->FullScreenUp()) {
    if (what != "" && what != "close" && what != "watch") return Fail("ad knows '', 'close' and 'watch'");
    engine::Log("ad none");
    return true;
  }
  const std::string shown = Describe(house->fullScreen.back());
  if (what.empty()) {
    engine::Log("ad " + shown);
    return true;
  }
  if (what == "watch") {
    while (house->FullScreenUp() && house->fullScreen.back().Countdown() > 0 && !engine.platform.quitRequested)
      StepFrame(engine, kFrameStep);
  } else if (what != "close") {
    return Fail("ad knows '', 'close' and 'watch'");
  }
  house->CloseTop();
  engine::Log(fmt::format("ad {} {}", what == "watch" ? "watched" : "closed", shown));
  return true;
}

void ScriptDriver::HoldRolledTruck() {
  if (!rolled) return;
  gameplay::GameManager* gm = RunningLevel();
  if (!gm || rolled->sceneLoad != engine.scenes.LoadCount()) {
    rolled.reset();
    return;
  }
  Teleport(*gm->playerClone, rolled->pose);
}

bool ScriptDriver::DriveTo(const std::string& where) {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  auto* level = gm->levelClone->GetComponent<gameplay::LevelManager>();
  engine::GameObject& truck = *gm->playerClone;
  glm::vec3 target;
  std::string answer = "drive-to " + where;
  if (where == "checkpoint") {
    const int32_t n = level->checkpointNumber;
    if (n < 0 || n >= static_cast<int32_t>(level->checkpoints.size())) return Fail("no checkpoint is waiting");
    const engine::GameObject& checkpoint = *level->checkpoints[static_cast<size_t>(n)];
    const auto* volume = checkpoint.GetComponent<engine::BoxCollider>();
    target = checkpoint.WorldPose().Apply(volume ? volume->center : glm::vec3(0.0f));
    answer += fmt::format(" {}", n);
  } else if (where == "station") {
    std::vector<vehicle::FuelStation*> stations;
    gm->levelClone->GetComponentsInChildren(stations);
    if (stations.empty()) return Fail("the level has no fuel station");
    const engine::GameObject& station = stations.front()->gameObject();
    const auto* volume = station.GetComponent<engine::BoxCollider>();
    target = station.WorldPose().Apply(volume ? volume->center : glm::vec3(0.0f));
  } else if (where == "spawn") {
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

void ScriptDriver::SetTruckDown(engine::GameObject& truck, glm::vec3 at) {
  const float clearance = rolled ? 1.0f : Clearance(engine, truck);
  rolled.reset();
  const std::optional<float> ground = GroundHeightAt(engine, at.x, at.z);
  at.y = ground ? *ground + clearance : truck.Position().y;
  Teleport(truck, {at, Upright(truck.Rotation())});
}

bool ScriptDriver::Roll() {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  engine::GameObject& truck = *gm->playerClone;
  glm::vec3 at = truck.Position();
  const std::optional<float> ground = GroundHeightAt(engine, at.x, at.z);
  at.y = (ground ? *ground : at.y) + 1.5f;  // clear of the ground on its side
  rolled = Hold{{at, Upright(truck.Rotation()) * engine::Euler(0.0f, 0.0f, 90.0f)}, engine.scenes.LoadCount()};
  HoldRolledTruck();
  engine::Log("roll");
  return true;
}

bool ScriptDriver::GroundObstacle() {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  std::vector<gameplay::ObjectManager*> obstacles;
  gm->levelClone->GetComponentsInChildren(obstacles);
  std::erase_if(obstacles, [](const gameplay::ObjectManager* o) { return !o->IsActiveAndEnabled(); });
  if (obstacles.empty()) return Fail("the level has no obstacle");
  engine::GameObject& obstacle = obstacles.front()->gameObject();
  // Set it down just into the ground 3 m beside where it stands, clear of its stand.
  glm::vec3 at = obstacle.Position() + glm::vec3(3.0f, 0.0f, 0.0f);
  const std::optional<float> ground = GroundHeightAt(engine, at.x, at.z);
  if (!ground) return Fail("no ground under the obstacle");
  const auto* box = obstacle.GetComponent<engine::BoxCollider>();
  const float below = box ? box->size.y * 0.5f - box->center.y : 0.5f;
  at.y = *ground + below - 0.02f;
  Teleport(obstacle, {at, Upright(obstacle.Rotation())});
  engine::Log("ground-obstacle " + obstacle.name);
  return true;
}

bool ScriptDriver::HitAnimal() {
  gameplay::GameManager* gm = RunningLevel();
  if (!gm) return Fail("no level is running");
  std::vector<gameplay::AnimalAnimationController*> animals;
  gm->levelClone->GetComponentsInChildren(animals);
  for (gameplay::AnimalAnimationController* animal : animals) {
    const auto* volume = animal->gameObject().GetComponent<engine::BoxCollider>();
    if (!animal->IsActiveAndEnabled() || !volume || !volume->IsActiveAndEnabled()) continue;
    SetTruckDown(*gm->playerClone, animal->gameObject().WorldPose().Apply(volume->center));
    engine::Log("hit-animal " + animal->gameObject().name);
    return true;
  }
  return Fail("the level has no animal left to hit");
}

bool ScriptDriver::Autopilot(const std::string& limit) {
  double seconds = kAutopilotLimit;
  if (!limit.empty() && (!ParseSeconds(limit, seconds) || seconds <= 0.0))
    return Fail("autopilot takes a number of seconds, or nothing");
  if (engine.scenes.ActiveName() != "Gameplay") return Fail("no level is running");
  gameplay::Autopilot pilot(engine);
  const long frames = std::lround(seconds / kFrameStep);
  for (long i = 0; i < frames && !pilot.Finished() && !engine.platform.quitRequested; ++i) {
    HoldRolledTruck();
    pilot.Apply();
    engine.Frame(kFrameStep);
  }
  if (!pilot.Finished()) pilot.GiveUp(fmt::format("gave up after {:g} s of driving", seconds));
  engine.input.throttle = engine.input.brake = engine.input.steer = engine.input.handbrake = 0.0f;
  engine.input.driveActive = false;
  if (engine.platform.quitRequested) quit = true;
  return true;
}

bool ScriptDriver::Press(const std::string& name) {
  engine::UIButton* top = nullptr;
  bool seen = false, seenActive = false;
  for (engine::GameObject* root : UIRoots(engine))
    VisitDrawOrder(*root, [&](engine::GameObject& o) {
      if (o.name != name) return;
      auto* button = o.GetComponent<engine::UIButton>();
      if (!button) return;
      seen = true;
      if (!button->IsActiveAndEnabled()) return;
      seenActive = true;
      if (button->interactable) top = button;
    });
  if (!top) {
    if (!seen) return Fail(fmt::format("no button named {}", name));
    if (!seenActive) return Fail(fmt::format("button {} is not active", name));
    return Fail(fmt::format("button {} is not interactable", name));
  }
  engine::Log(fmt::format("press {}", name));
  top->Click();
  return true;
}

bool ScriptDriver::Execute(const std::string& raw) {
  ++lineNumber;
  std::string line = raw;
  if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  line = Trim(line);
  if (line.empty()) return true;

  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string rest;
  std::getline(in, rest);
  rest = Trim(rest);
  auto& store = engine.store();

  if (command == "wait") {
    double seconds = 0;
    if (!ParseSeconds(rest, seconds) || seconds > kLongestWait)
      return Fail(fmt::format("wait needs a decimal number of seconds from 0 to {:.0f}", kLongestWait));
    RunFrames(seconds);
    if (engine.platform.quitRequested) quit = true;
    return true;
  }
  if (command == "press") {
    if (rest.empty()) return Fail("press needs a button name");
    if (adnet::HouseAds::instance && adnet::HouseAds::instance->FullScreenUp())
      return Fail(fmt::format("{} is covered by a full-screen ad", rest));
    return Press(rest);
  }
  if (command == "key") {
    if (rest != "back") return Fail("key knows only 'back'");
    engine.input.QueueBack();
    engine::Log("key back");
    return true;
  }
  if (command == "store") {
    if (rest.empty()) return Fail("store needs a key");
    if (!store.HasKey(rest))
      engine::Log(fmt::format("store {} missing", rest));
    else if (store.IsText(rest))
      engine::Log(fmt::format("store {} = {}", rest, store.GetString(rest)));
    else
      engine::Log(fmt::format("store {} = {}", rest, store.GetInt(rest)));
    return true;
  }
  if (command == "set" || command == "set-text") {
    std::istringstream args(rest);
    std::string key;
    args >> key;
    std::string value;
    std::getline(args, value);
    value = Trim(value);
    if (key.empty()) return Fail(command + " needs a key and a value");
    if (command == "set") {
      int32_t number = 0;
      if (!ParseInt(value, number)) return Fail("set needs a 32-bit integer value");
      store.SetInt(key, number);
    } else {
      store.SetString(key, value);
    }
    engine::Log(fmt::format("{} {} {}", command, key, value));
    return true;
  }
  if (command == "active") {
    if (rest.empty()) return Fail("active needs an object name");
    engine::GameObject* o = engine.Find(rest);
    if (!o) return Fail(fmt::format("no object named {}", rest));
    engine::Log(fmt::format("active {} = {}", rest, o->ActiveInHierarchy() ? "true" : "false"));
    return true;
  }
  if (command == "sound") {
    engine::Log(engine.audioPaused ? "sound off" : "sound on");  // the engine's global audio pause
    return true;
  }
  if (command == "scene") {
    engine::Log(fmt::format("scene {}", engine.scenes.ActiveName()));
    return true;
  }
  if (command == "load") {
    if (!engine.scenes.Has(rest)) return Fail(fmt::format("no scene named {}", rest));
    engine.scenes.LoadScene(rest);
    StepFrame(engine, kFrameStep);  // the load happens at the end of this frame
    engine::Log(fmt::format("load {}", rest));
    return true;
  }
  if (command == "drive-to") return DriveTo(rest);
  if (command == "autopilot") return Autopilot(rest);
  if (command == "roll") return Roll();
  if (command == "ground-obstacle") return GroundObstacle();
  if (command == "hit-animal") return HitAnimal();
  if (command == "fuel") {
    double units = 0;
    if (!ParseSeconds(rest, units)) return Fail("fuel needs a number of fuel units");
    gameplay::GameManager* gm = RunningLevel();
    auto* truck = gm ? gm->playerClone->GetComponent<vehicle::VehicleController>() : nullptr;
    if (!truck) return Fail("no truck is running");
    truck->fuelTank = std::min(static_cast<float>(units), truck->fuelTankCapacity);
    if (units > 0.0) gm->FuelAddedAtStation();  // fuel in the tank ends a dry spell, as a refill does (no payout)
    engine::Log(fmt::format("fuel {}", rest));
    return true;
  }
  if (command == "checkpoint-done") {
    auto* gm = gameplay::GameManager::instance;
    auto* level = gm && gm->levelClone ? gm->levelClone->GetComponent<gameplay::LevelManager>() : nullptr;
    if (!level) return Fail("no level is running");
    engine::Log(fmt::format("checkpoint-done {}", level->checkpointNumber));
    level->CheckpointComplete();
    return true;
  }
  if (command == "ad") return Ad(rest);
  if (command == "app") {
    if (rest != "pause" && rest != "resume") return Fail("app knows 'pause' and 'resume'");
    engine.SetAppPaused(rest == "pause");
    engine::Log("app " + rest);
    return true;
  }
  if (command == "opened") {
    const auto& urls = engine.platform.openedUrls;
    if (openedSeen >= urls.size()) engine::Log("opened none");
    for (; openedSeen < urls.size(); ++openedSeen) engine::Log("opened " + urls[openedSeen]);
    return true;
  }
  if (command == "promo") {
    const promo::CrossPromo* cp = promo::CrossPromo::i;
    const bool shown = cp && cp->cpIcon && cp->cpIcon->gameObject().ActiveInHierarchy();
    engine::Log(shown ? fmt::format("promo shown {}", cp->appPackage) : std::string("promo hidden"));
    return true;
  }
  if (command == "clock") {
    // `clock` prints the wall clock; `clock +S` / `clock -S` moves it S seconds.
    if (!rest.empty()) {
      int64_t seconds = 0;
      const bool signedNumber = rest[0] == '+' || rest[0] == '-';
      if (!signedNumber || !ParseInt(rest, seconds, true)) return Fail("clock takes +S or -S, a whole number of seconds");
      engine.clock.Move(seconds);
    }
    engine::Log(fmt::format("clock {}", engine.clock.Now()));
    return true;
  }
  if (command == "quit") {
    engine::Log("quit");
    quit = true;
    return true;
  }
  return Fail(fmt::format("unknown command '{}'", command));
}

bool ScriptDriver::Run(std::istream& script) {
  std::string line;
  while (!quit && !Interrupted()) {
    line.clear();
    char c = 0;
    bool ended = false;
    while (script.get(c)) {
      if (c == '\n') {
        ended = true;
        break;
      }
      if (line.size() >= kLongestLine) {
        ++lineNumber;
        return Fail(fmt::format("the line is longer than {} characters", kLongestLine));
      }
      line += c;
    }
    if (script.bad()) {
      ++lineNumber;
      return Fail("the script file could not be read (read error)");
    }
    if (!ended && line.empty()) return true;  // the end of the script
    if (!Execute(line)) return false;
  }
  return true;
}

}  // namespace runtime
