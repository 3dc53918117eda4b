// ScriptTable: the commands a headless script knows, each with its name,
// how its arguments read, one line of help and what it does. The script
// driver only looks a command up here and runs it; the generic commands
// (engine types only) come from runtime/, the game's own from scripting/,
// which registers them from above gameplay. Depends on nothing but the
// standard library.
#pragma once

#include <charconv>
#include <string_view>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class ScriptDriver;

struct ScriptCommand {
  std::string name;
  std::string arguments;  // how they read, for the help ("[S]", "checkpoint|station|spawn"); empty: none
  std::string help;       // one line
  // Parses the rest of the line and runs; false on a bad line, after
  // ScriptDriver::Fail has said why.
  std::function<bool(ScriptDriver& driver, const std::string& arguments)> run;
};

class ScriptTable {
 public:
  // A name already in the table is a programmer's mistake: the first one stays.
  void Add(ScriptCommand command);
  const ScriptCommand* Find(std::string_view name) const;
  const std::vector<ScriptCommand>& Commands() const { return commands; }

  // Run before every frame a script runs, in the order added (a truck held
  // where a command laid it, say).
  void AddBeforeFrame(std::function<void(ScriptDriver& driver)> hook) { beforeFrame.push_back(std::move(hook)); }
  const std::vector<std::function<void(ScriptDriver&)>>& BeforeFrame() const { return beforeFrame; }

 private:
  std::vector<ScriptCommand> commands;
  std::vector<std::function<void(ScriptDriver&)>> beforeFrame;
};

// The driver's own commands: wait, press, key, store, set, set-text,
// active, scene, load, app, quit.
void AddGenericCommands(ScriptTable& table);

// Argument parsing shared by the commands.
std::string Trim(const std::string& s);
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
bool ParseSeconds(const std::string& text, double& out);

}  // namespace runtime
