// haulway: the game. Picks the desktop window or the headless runtime.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "menus/developer_switches.h"
#include "runtime/headless.h"

namespace {

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "haulway";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "haulway";
  return std::filesystem::current_path() / "haulway-data";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Haulway: a truck-driving game"};
  bool headless = false;
  std::string dataDir;
  std::string script;
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  app.add_flag("--headless", headless, "Run without a window (fixed 1/60 s frames, log on stdout)");
  app.add_option("--data-dir", dataDir, "Folder of the save store");
  app.add_option("--script", script, "Headless script to run")->check(CLI::ExistingFile);
  app.add_option("--seed", seed, "Seed of the game's random choices (weather)");
  auto& dev = menus::DeveloperSwitches::Current();
  app.add_option("--give-money", dev.giveMoney, "Developer: the coin balance at every menu start")->check(CLI::NonNegativeNumber);
  app.add_flag("--unlock-all-levels", dev.unlockAllLevels, "Developer: open every level at menu start");
  app.add_flag("--unlock-all-vehicles", dev.unlockAllVehicles, "Developer: own every truck at menu start");
  app.add_flag("--delete-stored-settings", dev.deleteStoredSettings, "Developer: clear the save store at every menu start");
  CLI11_PARSE(app, argc, argv);

  runtime::HeadlessOptions options;
  options.dataDir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
  if (!script.empty()) options.script = script;
  options.seed = seed;
  if (!headless) std::cerr << "haulway: no desktop window in this build yet; running the headless demo\n";
  return runtime::RunHeadless(options);
}
