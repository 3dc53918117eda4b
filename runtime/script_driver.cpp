// ScriptDriver: the headless script commands.
#include "runtime/script_driver.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "runtime/ui_order.h"

namespace runtime {
namespace {

// Strips spaces, tabs and the carriage return that std::getline leaves on a line ending in CRLF.
// Blank text returns early, since there is no first character to cut from.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The whole text must be one number: "12x" stops at the x and fails, and so do empty text and
// values beyond 32 bits.
bool ParseInt(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// std::stod throws on empty, non-numeric or out-of-range text, which the catch turns into false.
// It accepts "inf" and "nan", hence the isfinite test, and it stops early on "1.5s" (3 of 4
// characters used), hence the length test.
bool ParseSeconds(const std::string& text, double& out) {
  try {
    size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && std::isfinite(out) && out >= 0.0;
  } catch (...) {
    return false;
  }
}

}  // namespace

// The result is always false, so a command can log its error and stop the script with one return.
bool ScriptDriver::Fail(const std::string& what) {
  engine::Log(fmt::format("script error at line {}: {}", lineNumber, what));
  return false;
}

void ScriptDriver::RunFrames(double seconds) {
  // Rounds to the nearest whole frame: 0.5 s is 30 frames, while 0.005 s (0.3 of a frame) runs
  // none.
  const long frames = std::lround(seconds / kFrameStep);
  for (long i = 0; i < frames && !engine.platform.quitRequested; ++i) engine.Frame(kFrameStep);
}

bool ScriptDriver::Press(const std::string& name) {
  engine::UIButton* top = nullptr;
  // These record how far the best match got, so the error can tell a missing button from an
  // inactive or a non-interactable one. Where several buttons share a name, the last interactable
  // one in draw order is clicked.
  bool seen = false, seenActive = false;
  for (engine::GameObject* root : engine.Roots())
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
  // Logged before the click, so this line precedes whatever the click itself logs.
  engine::Log(fmt::format("press {}", name));
  top->Click();
  return true;
}

bool ScriptDriver::Execute(const std::string& raw) {
  // Counted before blank and comment lines are skipped, so the number in an error is the line's
  // place in the script.
  ++lineNumber;
  std::string line = raw;
  if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  line = Trim(line);
  if (line.empty()) return true;

  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string rest;
  // The argument is the whole remainder of the line, so button, object and scene names may contain
  // spaces.
  std::getline(in, rest);
  rest = Trim(rest);
  auto& store = engine.store();

  if (command == "wait") {
    double seconds = 0;
    if (!ParseSeconds(rest, seconds)) return Fail("wait needs a number of seconds");
    RunFrames(seconds);
    // A quit requested by the game during the wait ends Run() as the quit command does, with
    // success.
    if (engine.platform.quitRequested) quit = true;
    return true;
  }
  if (command == "press") {
    if (rest.empty()) return Fail("press needs a button name");
    return Press(rest);
  }
  if (command == "key") {
    if (rest != "back") return Fail("key knows only 'back'");
    // No frame runs here; the script needs a later wait for the game to step with the key queued.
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
    // The key is one word and the value is the rest of the line, so set-text can store a text with
    // spaces, or an empty one. An empty value fails for set, as ParseInt refuses it.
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
  if (command == "scene") {
    engine::Log(fmt::format("scene {}", engine.scenes.ActiveName()));
    return true;
  }
  if (command == "load") {
    if (!engine.scenes.Has(rest)) return Fail(fmt::format("no scene named {}", rest));
    engine.scenes.LoadScene(rest);
    engine.Frame(kFrameStep);  // the load happens at the end of this frame
    engine::Log(fmt::format("load {}", rest));
    return true;
  }
  if (command == "checkpoint-done") {
    auto* gm = gameplay::GameManager::instance;
    auto* level = gm && gm->levelClone ? gm->levelClone->GetComponent<gameplay::LevelManager>() : nullptr;
    if (!level) return Fail("no level is running");
    // Logged first, so the number is the one held before CheckpointComplete() runs.
    engine::Log(fmt::format("checkpoint-done {}", level->checkpointNumber));
    level->CheckpointComplete();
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
  // The quit flag is tested before reading, so nothing after a quit is executed and the result is
  // still true.
  while (!quit && std::getline(script, line))
    if (!Execute(line)) return false;
  return true;
}

}  // namespace runtime
