// ScriptDriver: reading and running lines, and the generic commands.
#include "runtime/headless/script_driver.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "runtime/quit_signals.h"
#include "runtime/render/ui_order.h"

namespace runtime {

// Also strips the carriage return, which Run() leaves on lines ending in CR LF because it splits
// at the line feed alone. Blanks inside stay: "  a b " runs from index 2 to 4 and gives the 3
// characters "a b". A text of blanks alone gives "".
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Takes plain decimals only: "2", "2." and ".5" pass, while ".", "-1", "1e3" and "1.2.3" do not.
// The digits are checked first because std::stod alone would accept signs and exponents and ignore
// trailing letters.
bool ParseSeconds(const std::string& text, double& out) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (!std::all_of(whole.begin(), whole.end(), digit) || !std::all_of(fraction.begin(), fraction.end(), digit))
    return false;
  // A text of digits alone can still be out of a double's range, and std::stod then throws; to the
  // script that is one more bad number.
  try {
    out = std::stod(text);
  } catch (...) {
    return false;
  }
  return std::isfinite(out);
}

// Names are unique. A second command of the same name stops a build with asserts; in one without
// them the first stays and the newcomer is dropped.
void ScriptTable::Add(ScriptCommand command) {
  assert(!Find(command.name) && "a script command is registered twice");
  if (Find(command.name)) return;
  commands.push_back(std::move(command));
}

const ScriptCommand* ScriptTable::Find(std::string_view name) const {
  for (const ScriptCommand& c : commands)
    if (c.name == name) return &c;
  return nullptr;
}

// Always false, so a command can end with "return d.Fail(...)". Execute() hands the false on to
// Run(), which stops the script there.
bool ScriptDriver::Fail(const std::string& what) {
  engine::Log(fmt::format("script error at line {}: {}", lineNumber, what));
  return false;
}

// Asked before each script line and each frame of a wait, so a signal ends even a long wait within
// a frame. The check of quitRequested keeps the message from being logged again once the game is
// already quitting.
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

void ScriptDriver::BeforeFrame() {
  for (const auto& hook : table.BeforeFrame()) hook(*this);
}

void ScriptDriver::RunFrames(double seconds) {
  // Rounded, not cut off, because the division may land just below a whole number: 2.1 s at 1/60 s
  // a frame must give 126 frames, not 125. Less than half a step runs no frame at all.
  const long frames = std::lround(seconds / kFrameStep);
  for (long i = 0; i < frames && !engine.platform.quitRequested; ++i) {
    if (Interrupted()) break;
    BeforeFrame();
    StepFrame(engine, kFrameStep);
  }
}

void StepFrame(engine::Engine& engine, double realSeconds) {
  // Behind a full-screen ad the game stands still, as a phone app does;
  // only the ad's own clock runs.
  const bool covered = engine.cover.Up();
  // The engine still gets its frame behind an ad, only with no time passing. `covered` is read
  // once beforehand, so an ad that opens during this frame gets its first time in the next one.
  engine.Frame(covered ? 0.0 : realSeconds);
  if (covered && engine.cover.advance) engine.cover.advance(realSeconds);
}

namespace {

// Walks all UI roots in draw order and keeps the last button that can be pressed, the one drawn on
// top where several share the name. The two flags pick the failure message: with only a hidden
// button of that name the script reads "is not active", not "no button named".
bool Press(ScriptDriver& d, const std::string& name) {
  engine::UIButton* top = nullptr;
  bool seen = false, seenActive = false;
  for (engine::GameObject* root : UIRoots(d.engine))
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
    if (!seen) return d.Fail(fmt::format("no button named {}", name));
    if (!seenActive) return d.Fail(fmt::format("button {} is not active", name));
    return d.Fail(fmt::format("button {} is not interactable", name));
  }
  // Logged before the click, so that whatever the click itself logs follows it.
  engine::Log(fmt::format("press {}", name));
  top->Click();
  return true;
}

// Negative numbers already fail in ParseSeconds(), so only the upper limit is checked here. If the
// game quits during the wait the driver quits too, and the result is still true: that is an end of
// the run, not a script error.
bool Wait(ScriptDriver& d, const std::string& rest) {
  double seconds = 0;
  if (!ParseSeconds(rest, seconds) || seconds > ScriptDriver::kLongestWait)
    return d.Fail(fmt::format("wait needs a decimal number of seconds from 0 to {:.0f}", ScriptDriver::kLongestWait));
  d.RunFrames(seconds);
  if (d.engine.platform.quitRequested) d.Quit();
  return true;
}

// A missing key is logged as an answer and does not stop the script; only a missing argument is an
// error.
bool Store(ScriptDriver& d, const std::string& rest) {
  auto& store = d.engine.store();
  if (rest.empty()) return d.Fail("store needs a key");
  if (!store.HasKey(rest))
    engine::Log(fmt::format("store {} missing", rest));
  else if (store.IsText(rest))
    engine::Log(fmt::format("store {} = {}", rest, store.GetString(rest)));
  else
    engine::Log(fmt::format("store {} = {}", rest, store.GetInt(rest)));
  return true;
}

// The key is the first word and the value all the rest, inner blanks included: "set-text Name Big
// Rig" stores "Big Rig" under "Name". With a key alone, set-text stores an empty text.
bool Set(ScriptDriver& d, const std::string& command, const std::string& rest) {
  std::istringstream args(rest);
  std::string key;
  args >> key;
  std::string value;
  std::getline(args, value);
  value = Trim(value);
  if (key.empty()) return d.Fail(command + " needs a key and a value");
  if (command == "set") {
    int32_t number = 0;
    if (!ParseInt(value, number)) return d.Fail("set needs a 32-bit integer value");
    d.engine.store().SetInt(key, number);
  } else {
    d.engine.store().SetString(key, value);
  }
  engine::Log(fmt::format("{} {} {}", command, key, value));
  return true;
}

}  // namespace

void AddGenericCommands(ScriptTable& table) {
  table.Add({"wait", "S", "runs frames for S seconds of real time", Wait});
  table.Add({"press", "NAME", "clicks the active, interactable button named NAME",
             [](ScriptDriver& d, const std::string& rest) {
               if (rest.empty()) return d.Fail("press needs a button name");
               if (d.engine.cover.Up()) return d.Fail(fmt::format("{} is covered by a full-screen ad", rest));
               return Press(d, rest);
             }});
  // Only queues the key and runs no frame, so the game reacts once a later command, such as wait,
  // runs one.
  table.Add({"key", "back", "the back key goes down in the next frame", [](ScriptDriver& d, const std::string& rest) {
               if (rest != "back") return d.Fail("key knows only 'back'");
               d.engine.input.QueueBack();
               engine::Log("key back");
               return true;
             }});
  table.Add({"store", "KEY", "reads the save store", Store});
  table.Add({"set", "KEY INT", "writes a whole number to the save store",
             [](ScriptDriver& d, const std::string& rest) { return Set(d, "set", rest); }});
  table.Add({"set-text", "KEY TEXT", "writes a text to the save store",
             [](ScriptDriver& d, const std::string& rest) { return Set(d, "set-text", rest); }});
  table.Add({"active", "NAME", "is the object named NAME active?", [](ScriptDriver& d, const std::string& rest) {
               if (rest.empty()) return d.Fail("active needs an object name");
               engine::GameObject* o = d.engine.Find(rest);
               if (!o) return d.Fail(fmt::format("no object named {}", rest));
               engine::Log(fmt::format("active {} = {}", rest, o->ActiveInHierarchy() ? "true" : "false"));
               return true;
             }});
  table.Add({"scene", "", "the scene running now", [](ScriptDriver& d, const std::string&) {
               engine::Log(fmt::format("scene {}", d.engine.scenes.ActiveName()));
               return true;
             }});
  // Runs its one frame directly through StepFrame(), so the hooks of BeforeFrame() are not called
  // for it as they are during a wait.
  table.Add({"load", "NAME", "loads a scene as the game does", [](ScriptDriver& d, const std::string& rest) {
               if (!d.engine.scenes.Has(rest)) return d.Fail(fmt::format("no scene named {}", rest));
               d.engine.scenes.LoadScene(rest);
               StepFrame(d.engine, ScriptDriver::kFrameStep);  // the load happens at the end of this frame
               engine::Log(fmt::format("load {}", rest));
               return true;
             }});
  table.Add({"app", "pause|resume", "the app goes to the background or comes back",
             [](ScriptDriver& d, const std::string& rest) {
               if (rest != "pause" && rest != "resume") return d.Fail("app knows 'pause' and 'resume'");
               d.engine.SetAppPaused(rest == "pause");
               engine::Log("app " + rest);
               return true;
             }});
  table.Add({"quit", "", "ends the run", [](ScriptDriver& d, const std::string&) {
               engine::Log("quit");
               d.Quit();
               return true;
             }});
}

// Blank and comment lines are counted too, so the number in an error matches the script file. A
// '#' cuts the line wherever it stands, even inside a value: "wait 2 # pause" runs as "wait 2".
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
  const ScriptCommand* found = table.Find(command);
  if (!found) return Fail(fmt::format("unknown command '{}'", command));
  return found->run(*this, rest);
}

// Reads by character instead of std::getline so that an overlong line is refused before it is held
// in memory. A line of exactly kLongestLine characters still passes. Being ended by quit or a
// signal counts as success.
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
        // Execute() does the counting for lines that reach it; a line refused before that must be
        // counted here for the error to name the right one.
        ++lineNumber;
        return Fail(fmt::format("the line is longer than {} characters", kLongestLine));
      }
      line += c;
    }
    // A read error also ends the inner loop; without this check it would pass for the end of the
    // script and the run would count as successful.
    if (script.bad()) {
      ++lineNumber;
      return Fail("the script file could not be read (read error)");
    }
    // An empty line that had its line feed goes on to Execute(), and so does a last line without
    // one; the script is over only when nothing at all was read.
    if (!ended && line.empty()) return true;  // the end of the script
    if (!Execute(line)) return false;
  }
  return true;
}

}  // namespace runtime
