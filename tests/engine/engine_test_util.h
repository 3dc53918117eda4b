// Helpers shared by the engine tests: a component that writes the hooks it
// gets into a journal, and frame stepping at the game's fixed 1/60 s.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace enginetest {

inline constexpr double kFrame = 1.0 / 60.0;

inline void Frames(engine::Engine& e, int count, double delta = kFrame) {
  for (int i = 0; i < count; ++i) e.Frame(delta);
}

struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // The lines so far, leaving the journal empty for the next step of a test.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Writes "<label>.<Hook>" for each hook; Update only when asked, to keep
// journals short. The on* calls let a test act from inside a hook.
class Recorder : public engine::ComponentOf<Recorder> {
 public:
  Recorder() = default;
  // Fields come in through the constructor: a component added at run time
  // gets Created() before AddComponent returns.
  Recorder(std::string label_, Journal* journal_, bool logUpdates_ = false)
      : label(std::move(label_)), journal(journal_), logUpdates(logUpdates_) {}

  std::string label;
  Journal* journal = nullptr;
  bool logUpdates = false;
  bool logFixedUpdates = false;
  std::function<void(Recorder&)> onStarted;
  std::function<void(Recorder&)> onUpdate;
  int updates = 0;

  void Created() override { Note("Created"); }
  void Enabled() override { Note("Enabled"); }
  void Disabled() override { Note("Disabled"); }
  void Started() override {
    Note("Started");
    if (onStarted) onStarted(*this);
  }
  void Update(float) override {
    ++updates;
    if (logUpdates) Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void FixedUpdate(float) override {
    if (logFixedUpdates) Note("FixedUpdate");
  }
  void Destroyed() override { Note("Destroyed"); }

 private:
  void Note(const char* hook) {
    if (journal) journal->Add(label + "." + hook);
  }
};

inline Recorder& Record(engine::GameObject& o, std::string label, Journal& journal, bool logUpdates = false) {
  return o.AddComponent<Recorder>(std::move(label), &journal, logUpdates);
}

}  // namespace enginetest
