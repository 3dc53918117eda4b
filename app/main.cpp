// haulway: the game. Opens the window where there is a display and runs
// the headless runtime where there is none (or when asked to).
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "menus/developer_switches.h"
#include "runtime/window_module.h"
#include "runtime/headless/headless.h"
#include "runtime/quit_signals.h"
#ifdef __EMSCRIPTEN__
#include "runtime/web/page.h"
#endif
#include "engine/content_root.h"
#include "scenes/game_start.h"
#include "scenes/save_notice.h"
#include "scenes/scenes.h"
#include "scripting/game_commands.h"
#include "scripting/window_drivers.h"

namespace {

// Turns the command line into options for one of two runtimes and returns the exit code. Parsing
// fills locals and the shared developer switches, a check that spans two switches comes next, and
// then the window is tried unless a headless run was asked for. The headless runtime takes over
// when there is no display or when no window opens. Both runtimes get the same save folder, seed,
// quick play, services and Game() callbacks. The default save folder comes from XDG_DATA_HOME,
// then HOME, then the current directory; a variable that is set but empty counts as unset.
std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "haulway";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "haulway";
  return std::filesystem::current_path() / "haulway-data";
}

// "WxH" in plain decimal, each side 320 to 16384 pixels; empty when it is not that.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text) {
  // Splits at the first x only, so in "1600x900x2" the second side is "900x2" and the digit test
  // refuses it.
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto side = [](const std::string& digits) -> std::optional<int> {
    // Five digits at most keeps std::stoi within int, so it cannot throw; signs and spaces fail
    // the digit test, while "00720" passes as 720.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int value = std::stoi(digits);
    if (value < 320 || value > 16384) return std::nullopt;
    return value;
  };
  const auto w = side(text.substr(0, x)), h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

// A whole number written in plain decimal (no sign but a leading minus, no
// 0x, no exponent) within [lowest, highest]; the message says what is wanted.
template <typename Number>
CLI::Validator Decimal(Number lowest, Number highest, std::string wanted) {
  // CLI11 takes an empty string from a validator as acceptance and any other as the error text.
  // The check sees the raw argument before it is converted to Number.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        // Quotes at most 40 characters, so a 50-character argument shows its first 40 and then
        // dots.
        const std::string refusal = "'" + text.substr(0, 40) + (text.size() > 40 ? "...'" : "'") + " is not " + wanted;
        // std::all_of is true for an empty range, so a lone minus passes this test and the next
        // line has to refuse it.
        const bool digits = !text.empty() && std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                                                         [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || text == "-") return refusal;
        Number value{};
        // std::from_chars takes no minus for an unsigned type, so a seed of -5 fails here, and it
        // reports overflow rather than wrapping, so 18446744073709551616 is refused too.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
          return refusal;
        return {};
      },
      wanted);
}

// The game as the runtimes start it.
runtime::GameStart Game() {
  return {[](engine::Engine& engine, const std::optional<runtime::QuickPlay>& quickPlay) {
            if (quickPlay) scenes::StartGame(engine, quickPlay->level, quickPlay->truck);
            else scenes::StartGame(engine, std::nullopt);
          },
          scenes::BuildSaveNotice};
}

// Outside the web build this tells only that a variable names a display, not that it can be
// opened; main still falls back when RunWindow returns nothing.
bool HasDisplay() {
#ifdef __EMSCRIPTEN__
  return runtime::web::InPage();  // the page's canvas; under node there is none
#endif
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0) engine::SetProgramPath(argv[0]);
  CLI::App app{"Haulway: a truck-driving game"};
  bool headless = false;
  std::string dataDir;
  std::string script;
  // The clock gives a fresh seed per run; --seed replaces it, which is how a run's seed is
  // repeated.
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // Zero means not given: the checks below admit numbers from 1 up.
  int level = 0, truck = 0;
  long frames = 0;
  bool reportFrameTimes = false, demoDrive = false, autopilot = false, fullscreen = false;
  std::string screenshot;
  std::pair<int, int> windowSize{1280, 720};
  app.add_flag("--headless", headless, "Run without a window (fixed 1/60 s frames, log on stdout)");
  // An empty dataDir later selects the default folder, so an empty argument is refused here rather
  // than silently meaning the default.
  app.add_option("--data-dir", dataDir, "Folder of the save store")
      ->check(CLI::Validator(
          [](std::string& text) {
            return text.empty() ? std::string("an empty folder name; leave --data-dir out for the default folder")
                                : std::string();
          },
          "FOLDER"));
  app.add_option("--script", script, "Headless script to run (implies --headless)")->check(CLI::ExistingFile);
  app.add_option("--seed", seed, "Seed of the game's random choices (weather)")
      ->check(Decimal<uint64_t>(0, UINT64_MAX, "a whole number from 0 to 18446744073709551615"));
  app.add_option("--level", level, "Go straight to this level, 1 to 20 as the menu numbers them")
      ->check(Decimal(1, scenes::kLevelCount, fmt::format("a level from 1 to {}", scenes::kLevelCount)));
  app.add_option("--truck", truck, "Drive this truck, 1 to 6 in the menu's order (with --level; default 1)")
      ->check(Decimal(1, scenes::kTruckCount, fmt::format("a truck from 1 to {}", scenes::kTruckCount)));
  app.add_option("--frames", frames, "Window: run exactly this many frames of 1/60 s, then quit")
      ->check(Decimal<long>(1, LONG_MAX, "a whole number of frames, 1 or more"));
  app.add_flag("--report-frame-times", reportFrameTimes, "Window: print frame-time median and 99th percentile at the end");
  app.add_option("--screenshot", screenshot, "Window: save the last frame as a PNG");
  app.add_flag("--autopilot", autopilot,
               "The autopilot drives the truck through the level (window: level after level; headless: the --level given, then quits)");
  // The callback runs inside app.parse, so its ValidationError reaches the ParseError handler
  // below and ends the program with 2.
  app.add_option_function<std::string>(
         "--window",
         [&windowSize](const std::string& text) {
           const auto size = ParseWindowSize(text);
           if (!size) throw CLI::ValidationError("--window", "give the size as WxH, e.g. 1600x900, each side 320 to 16384");
           windowSize = *size;
         },
         "Window: its size at start, WxH in pixels (default 1280x720)")
      ->type_name("WxH");
  app.add_flag("--fullscreen", fullscreen, "Window: start full screen (F11 switches)");
  app.add_flag("--demo-drive", demoDrive, "Window: the truck drives by itself (tests)")->group("");
  runtime::ServicesOptions services;
  app.add_option("--services", services.url,
                 "Base URL under which the game's server-side files are found, or none (default: our own host on loopback)")
      ->check([](const std::string& value) { return runtime::CheckServicesOption(value); });
  std::string servicesRoot;
  app.add_option("--services-root", servicesRoot, "Folder our own host serves (default: services/ in the game's content)")
      ->check(CLI::ExistingDirectory);
  // The developer options bind to the fields of this shared object, so parsing writes them
  // directly, before either runtime starts.
  auto& dev = menus::DeveloperSwitches::Current();
  app.add_option("--give-money", dev.giveMoney, "Developer: the coin balance at every menu start")
      ->check(Decimal<int32_t>(0, INT32_MAX, "a whole number of coins from 0 to 2147483647"));
  app.add_flag("--unlock-all-levels", dev.unlockAllLevels, "Developer: open every level at menu start");
  app.add_flag("--unlock-all-vehicles", dev.unlockAllVehicles, "Developer: own every truck at menu start");
  app.add_flag("--delete-stored-settings", dev.deleteStoredSettings, "Developer: clear the save store at every menu start");
  std::string platform;
  app.add_option("--platform", platform, "Developer: the platform the links and store pages follow")
      ->check(CLI::IsMember({"android", "iphone", "desktop"}));
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {  // --help
    // CLI::Success derives from ParseError, so this handler has to stand first; otherwise --help
    // would end as an error with code 2.
    return app.exit(done);
  } catch (const CLI::ParseError& refused) {
    // One line naming the switch and what it wants; 2, as for a bad script.
    std::cerr << refused.what() << "\n";
    return 2;
  }
  // Each validator sees one argument, so a clash between two switches is tested after parsing.
  if (services.url == "none" && !servicesRoot.empty()) {
    std::cerr << "--services-root: our own host is not started with --services none; give one of the two\n";
    return 2;
  }
  if (platform == "android") scenes::SetPlatform(scenes::PlatformChoice::Android);
  if (platform == "iphone") scenes::SetPlatform(scenes::PlatformChoice::IPhone);
  if (platform == "desktop") scenes::SetPlatform(scenes::PlatformChoice::Desktop);
  runtime::InstallQuitSignals();

  if (!servicesRoot.empty()) services.root = servicesRoot;
  const std::filesystem::path data = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
  std::optional<runtime::QuickPlay> quickPlay;
  // The switches count from 1 and QuickPlay from 0, and either switch alone is enough. --level 5
  // gives level 4 with truck 0; --truck 3 gives level 0 with truck 2.
  if (level > 0 || truck > 0) quickPlay = runtime::QuickPlay{std::max(level, 1) - 1, std::max(truck, 1) - 1};

  if (!headless && script.empty()) {
    if (HasDisplay()) {
      runtime::DesktopOptions options;
      options.dataDir = data;
      options.seed = seed;
      options.quickPlay = quickPlay;
      options.game = Game();
      options.frames = frames;
      options.reportFrameTimes = reportFrameTimes;
      if (!screenshot.empty()) options.screenshot = screenshot;
      options.makeDriver = scripting::WindowDrivers(demoDrive, autopilot);
      options.windowSize = {windowSize.first, windowSize.second};
      options.fullscreen = fullscreen;
      options.services = services;
      // The optional is tested, not the code in it, so an exit code of 0 also ends the program; an
      // empty one means no window and falls through to headless.
      if (auto code = runtime::RunWindow(options)) return *code;
      std::cerr << "haulway: no window could be opened; running the headless demo\n";
    } else {
      std::cerr << "haulway: no display; running the headless demo\n";
    }
  }

  // Headless, the autopilot needs a level to drive.
  if (autopilot && !quickPlay && script.empty()) quickPlay = runtime::QuickPlay{0, 0};
  // The frame count, frame-time report, screenshot, window size, full screen and demo drive are
  // not handed on, so those switches have no effect in a headless run.
  runtime::HeadlessOptions options;
  options.dataDir = data;
  if (!script.empty()) options.script = script;
  options.seed = seed;
  options.quickPlay = quickPlay;
  options.game = Game();
  options.autopilot = autopilot;
  options.services = services;
  options.addCommands = scripting::AddGameCommands;
  return runtime::RunHeadless(options);
}
