// Autopilot: drives the player's truck through a level with the same
// inputs a player has (throttle, brake, steering, handbrake on
// engine::Input, and the buttons of the scene's UI), never by moving the
// truck itself. It follows the level's road to the current checkpoint,
// presses OK on each checkpoint message, pulls into a fuel station and
// buys fuel when the tank will not last to the next station (or to the
// end of the route), and carries on until the level completes or fails.
// One log line per checkpoint, one for each refill, and a closing line:
//   autopilot level N: complete in S s, fuel used F, coins C
// or the reason the run failed.
//
// What it needs of a run (the truck, the level's checkpoints, stations and
// road, the buttons it presses) is gathered once when it first sees the
// run, so a frame only reads what it holds. A new scene load starts over.
// Not a component: the runtime applies it before each frame, after it has
// read the player's own keys, so its input is the one the truck sees.
// Depends on engine/, vehicle/ and gameplay/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace gameplay {

class Autopilot {
 public:
  struct Options {
    // Window demo: after the level ends, go on (Next after a completion,
    // Restart after a failure) instead of stopping.
    bool carryOn = false;
    // Gives up when the truck makes no headway for this long (game seconds).
    double stuckSeconds = 90.0;
  };

  explicit Autopilot(engine::Engine& engine);
  Autopilot(engine::Engine& engine, Options options);
  ~Autopilot();

  // Sets the player's inputs for the coming frame; call before each frame.
  void Apply();
  // The level has ended (or the autopilot gave up) and the closing line is logged.
  bool Finished() const;
  bool Completed() const;
  // The closing line, once finished.
  const std::string& Outcome() const;
  // Ends the run now with `why` as its closing line (a caller's time limit).
  void GiveUp(const std::string& why);

 private:
  struct Run;
  bool Bind();
  void Drive(Run& r);
  void Finish(Run& r, const std::string& line, bool complete);
  void Say(const Run& r, const std::string& what) const;

  engine::Engine& engine;
  Options options;
  std::unique_ptr<Run> run;
  int boundLoad = -1;
  bool finished = false, completed = false;
  std::string outcome;
};

}  // namespace gameplay
