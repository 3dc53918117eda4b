// The real game window under an Xvfb of its own. A few seconds of
// scripted driving in the first level, after which the last frame must
// show the world (many colours) with the HUD where the layout puts it and
// the corner map, and the truck must have moved; and a real mouse click
// (through the X server's test extension) on the pause button must pause the game. With
// our own services host the pause brings an interstitial, drawn over
// everything, which a click on its close button takes away. The
// screenshots stay in the build folder for a look.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "ads/adnet/ad_layout.h"
#include "engine/ui_layout.h"
#include "minimap/minimap.h"

// Last: Xlib's macros (None, True, Bool) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<fs::path> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (true) {
    const size_t end = dirs.find(':', start);
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

// A child process whose output (stdout and stderr) is collected through a pipe.
class Process {
 public:
  // `display` empty: Xvfb itself, which reports its display number on the pipe.
  Process(const std::vector<std::string>& argv, const std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (display.empty()) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
      } else {
        setenv("DISPLAY", display.c_str(), 1);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
      }
      std::vector<std::string> args = argv;
      if (display.empty()) args.insert(args.begin() + 1, {"-displayfd", std::to_string(fds[1])});
      std::vector<char*> raw;
      for (auto& a : args) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
  }
  ~Process() {
    Stop();
    if (out >= 0) close(out);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The next line (empty once the pipe has closed).
  std::string ReadLine() {
    std::string line;
    char c = 0;
    while (out >= 0 && read(out, &c, 1) == 1) {
      line.push_back(c);
      if (c == '\n') break;
    }
    return line;
  }
  // Everything until the pipe closes.
  std::string ReadAll() {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while (out >= 0 && (n = read(out, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  void Signal(int sig) const {
    if (pid > 0) kill(pid, sig);
  }
  // The exit code once it has ended, or -1.
  int Wait() {
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Stop() {
    Signal(SIGTERM);
    Wait();
  }

 private:
  pid_t pid = -1;
  int out = -1;
};

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  glm::ivec3 At(glm::vec2 p) const {
    const size_t i = (static_cast<size_t>(p.y) * static_cast<size_t>(width) + static_cast<size_t>(p.x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Image Load(const fs::path& path) {
  Image image;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
  if (!data) return image;
  image.rgb.assign(data, data + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  stbi_image_free(data);
  return image;
}

// Where an anchor of the HUD (scenes/gameplay_scene.cpp) lands on the 1280x720 window.
glm::vec2 Anchored(glm::vec2 anchor, glm::vec2 offset = {0.0f, 0.0f}) {
  return glm::vec2(anchor.x * engine::kCanvasSize.x, (1.0f - anchor.y) * engine::kCanvasSize.y) + offset;
}
const glm::vec2 kPauseButton = Anchored({0.95f, 0.92f});
const glm::vec2 kFuelGauge = Anchored({0.12f, 0.92f}, {-80.0f, 0.0f});

Window FindWindow(Display* display, Window under, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) && name) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) return under;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(display, children[i], title);
  if (children) XFree(children);
  return found;
}

// Moves the X server's pointer onto `at` of the game's window and clicks there, as a mouse would.
bool ClickInGameWindow(const std::string& displayName, glm::vec2 at, std::chrono::milliseconds settle) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  Window window = 0;
  for (int i = 0; i < 600 && !window; ++i) {
    window = FindWindow(display, DefaultRootWindow(display), "Haulway");
    if (!window) std::this_thread::sleep_for(50ms);
  }
  if (window) {
    std::this_thread::sleep_for(settle);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), static_cast<int>(at.x), static_cast<int>(at.y), &x,
                          &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
  }
  XCloseDisplay(display);
  return window != 0;
}

class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto xvfb = FindProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
    server = std::make_unique<Process>(std::vector<std::string>{xvfb->string(), "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, "");
    const std::string number = server->ReadLine();
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display = ":" + number.substr(0, number.find('\n'));
    data = fs::temp_directory_path() / ("haulway-window-" + std::to_string(getpid()));
    fs::remove_all(data);
  }
  void TearDown() override {
    if (!data.empty()) fs::remove_all(data);
  }
  // Without ads unless `extra` names a services host.
  std::unique_ptr<Process> Game(const std::vector<std::string>& extra, const fs::path& shot, bool ads = false) {
    fs::remove(shot);
    std::vector<std::string> argv{HAULWAY_BINARY, "--data-dir", data.string(), "--seed", "1", "--level", "1",
                                  "--truck", "1", "--screenshot", shot.string()};
    if (!ads) argv.insert(argv.end(), {"--services", "none"});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<Process>(argv, display);
  }
  static fs::path Shot(const char* name) { return fs::path(HAULWAY_BUILD_DIR) / "tests" / "desktop" / name; }

  std::unique_ptr<Process> server;
  std::string display;
  fs::path data;
};

TEST_F(GameWindow, DrivesTheFirstLevelAndDrawsTheWorldAndTheHud) {
  const fs::path shot = Shot("first_level.png");
  auto game = Game({"--demo-drive", "--frames", "300"}, shot);
  const std::string output = game->ReadAll();
  ASSERT_EQ(game->Wait(), 0) << output;
  // The window opens on the drawing's thread; its line reaches the log once, through the main thread.
  const std::regex windowLine(R"(window: x11 video, OpenGL \S+ .* on \S+)");
  EXPECT_EQ(std::distance(std::sregex_iterator(output.begin(), output.end(), windowLine), std::sregex_iterator()), 1)
      << output;

  std::smatch moved;
  ASSERT_TRUE(std::regex_search(output, moved, std::regex(R"(moved ([0-9.]+) m)"))) << output;
  EXPECT_GT(std::stod(moved[1]), 5.0) << output;

  const Image image = Load(shot);
  ASSERT_EQ(image.width, 1280) << output;
  ASSERT_EQ(image.height, 720);
  // A drawn world has many colours; a blank or failed frame has a handful.
  std::set<int> colours;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    colours.insert((image.rgb[i] >> 3) << 10 | (image.rgb[i + 1] >> 3) << 5 | (image.rgb[i + 2] >> 3));
  EXPECT_GT(colours.size(), 400u);

  // The HUD over it: the orange pause button (left of its label) and the fuel gauge, nearly full.
  const glm::ivec3 pause = image.At(kPauseButton + glm::vec2(-26.0f, 0.0f));
  EXPECT_GT(pause.r, 200);
  EXPECT_TRUE(pause.g > 110 && pause.g < 190) << pause.g;
  EXPECT_LT(pause.b, 80);
  const glm::ivec3 gauge = image.At(kFuelGauge);
  EXPECT_GT(gauge.g, 160);
  EXPECT_LT(gauge.r, 120);

  // The corner map where its settings put it (the scene keeps the defaults): a
  // dark rim all round, the ground's picture inside it, and the truck's white
  // arrow at its centre.
  const minimap::Minimap map;
  const float radius = map.screenSize * 0.5f;
  const glm::ivec3 arrow = image.At(map.screenCenter);
  EXPECT_TRUE(arrow.r > 220 && arrow.g > 220 && arrow.b > 220) << arrow.r << " " << arrow.g << " " << arrow.b;
  for (const glm::vec2& way : {glm::vec2(-1, 0), glm::vec2(1, 0), glm::vec2(0, -1), glm::vec2(0, 1)}) {
    const glm::ivec3 rim = image.At(map.screenCenter + way * (radius + 2.0f));
    EXPECT_LT(rim.r + rim.g + rim.b, 150) << "rim " << way.x << "," << way.y;
    const glm::ivec3 ground = image.At(map.screenCenter + way * (radius - 20.0f));
    EXPECT_GT(ground.r + ground.g + ground.b, 150) << "inside " << way.x << "," << way.y;
  }
}

TEST_F(GameWindow, ProgressThatCannotBeSavedIsToldInTheGamesOwnDialogWhileFramesRun) {
  // A data folder under a plain file cannot be made: the store keeps to memory.
  fs::create_directories(data);
  std::ofstream(data / "file") << "not a folder";
  const fs::path shot = Shot("save_notice.png");
  fs::remove(shot);
  Process game({HAULWAY_BINARY, "--data-dir", (data / "file" / "save").string(), "--seed", "1", "--services", "none",
                "--frames", "120", "--screenshot", shot.string()},
               display);
  // A dialog that held the frame loop up would never let the run end: end it from here.
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1200 && !ended; ++i) std::this_thread::sleep_for(100ms);
    if (!ended) game.Signal(SIGKILL);
  });
  const std::string output = game.ReadAll();
  const int code = game.Wait();
  ended = true;
  watchdog.join();
  ASSERT_EQ(code, 0) << output;
  EXPECT_NE(output.find("save notice shown: Your progress cannot be saved this session"), std::string::npos) << output;
  // The dialog's opaque box in the middle of the window, beside its text,
  // and just outside it the menu (its own calendar box) dimmed behind it.
  const Image image = Load(shot);
  ASSERT_EQ(image.width, 1280) << output;
  const glm::ivec3 box = image.At({1005.0f, 460.0f}), behind = image.At({1045.0f, 460.0f});
  EXPECT_TRUE(box.r < 40 && box.g < 45 && box.b < 55) << box.r << " " << box.g << " " << box.b;
  EXPECT_GE(box.b - behind.b, 8) << box.b << " beside " << behind.b;
}

TEST_F(GameWindow, TheAutopilotTakesTheWheelOfTheLevelThatStarts) {
  const fs::path shot = Shot("autopilot.png");
  auto game = Game({"--autopilot", "--frames", "240"}, shot);
  const std::string output = game->ReadAll();
  ASSERT_EQ(game->Wait(), 0) << output;
  EXPECT_NE(output.find("autopilot level 1: driving 2 checkpoints"), std::string::npos) << output;
}

TEST_F(GameWindow, TheFrameReportCountsEveryFrameAndTellsWhatTheSlowestDid) {
  const fs::path shot = Shot("frame_report.png");
  auto game = Game({"--autopilot", "--frames", "240", "--report-frame-times"}, shot);
  const std::string output = game->ReadAll();
  ASSERT_EQ(game->Wait(), 0) << output;
  // Every frame after the first second counts, none left out for the pass timings.
  EXPECT_NE(output.find("frame times over 180 frames"), std::string::npos) << output;
  // The slowest three, each with where its time went and what the machine did meanwhile.
  const std::string number = R"([0-9]+(\.[0-9]+)?)";
  const std::regex slow("frame [0-9]+ " + number + " ms \\(game " + number + ", drawing issued " + number +
                        ", swap and finish " + number + "; CPU " + number + " ms, [0-9]+ preempted(; shadow map)?\\)");
  EXPECT_EQ(std::distance(std::sregex_iterator(output.begin(), output.end(), slow), std::sregex_iterator()), 3) << output;
  // While the truck drives, the sun's map is drawn again at most every other frame, and it is drawn.
  std::smatch map;
  ASSERT_TRUE(std::regex_search(output, map, std::regex(R"(shadow map drawn in ([0-9]+) of ([0-9]+) frames)"))) << output;
  EXPECT_EQ(std::stoi(map[2]), 180);
  EXPECT_GT(std::stoi(map[1]), 0) << output;
  EXPECT_LE(std::stoi(map[1]), 90) << output;
}

// The programs the GL linked are kept in the data folder and taken at the next start; a kept
// file that is damaged, cut short, made for another program or GL, or refused by the GL gets
// its log line and is made afresh, and the game draws its world all the same.
TEST_F(GameWindow, KeptProgramsAreTakenAtStartAndBadOnesAreMadeAfresh) {
  const fs::path shot = Shot("kept_programs.png");
  const auto run = [&] {
    auto game = Game({"--frames", "5"}, shot);
    std::string output = game->ReadAll();
    EXPECT_EQ(game->Wait(), 0) << output;
    const Image image = Load(shot);
    std::set<int> colours;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
      colours.insert((image.rgb[i] >> 3) << 10 | (image.rgb[i + 1] >> 3) << 5 | (image.rgb[i + 2] >> 3));
    EXPECT_GT(colours.size(), 400u) << output;  // the world, drawn
    return output;
  };
  const auto kept = [&] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(data / "gl-programs"))
      if (entry.path().extension() == ".glprogram") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  };
  std::string output = run();
  EXPECT_EQ(output.find("program cache"), std::string::npos) << output;
  const std::vector<fs::path> files = kept();
  ASSERT_GE(files.size(), 5u) << "the window's programs are kept";

  // A kept file: a 32-byte header (8 magic, 8 key, 4 format, 4 length, 8 checksum), then the GL's bytes.
  const auto read = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto write = [](const fs::path& f, const std::string& bytes) {
    std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
  };
  const auto fnv = [](const std::string& bytes, size_t from) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = from; i < bytes.size(); ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return hash;
  };
  struct Case {
    const char* reason;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"shorter than its header", [](std::string b) { return b.substr(0, 10); }},
      {"not a program file of ours", [](std::string b) { return std::string(b.size(), '\x5a'); }},
      {"made for another GL or other sources", [](std::string b) { b[9] ^= 0x40; return b; }},
      {"not as long as its header says", [](std::string b) { return b.substr(0, b.size() - 7); }},
      {"damaged (its checksum does not match)", [](std::string b) { b[b.size() / 2] ^= 0x01; return b; }},
      // The bytes changed and the checksum made to fit: only the GL itself can tell.
      {"refused by the GL", [&](std::string b) {
         b[b.size() / 2] ^= 0x01;
         const uint64_t sum = fnv(b, 32);
         std::memcpy(b.data() + 24, &sum, sizeof sum);
         return b;
       }},
  };
  ASSERT_GE(files.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) write(files[i], cases[i].damage(read(files[i])));

  output = run();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NE(output.find("[gl] program cache " + files[i].string() + ": " + cases[i].reason +
                          "; the program is built afresh"),
              std::string::npos)
        << cases[i].reason << "\n" << output;
  EXPECT_EQ(kept(), files) << "each one made afresh";
  output = run();
  EXPECT_EQ(output.find("program cache"), std::string::npos) << output;
}

TEST_F(GameWindow, TheWindowTakesTheSizeOrTheFullScreenAskedForAtStart) {
  struct Case {
    std::vector<std::string> args;
    int width, height;
  } cases[] = {{{"--window", "960x600"}, 960, 600}, {{"--window", "960x600", "--fullscreen"}, 1280, 720}};
  for (const Case& c : cases) {
    const fs::path shot = Shot("window_size.png");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames", "5"});
    auto game = Game(args, shot);
    const std::string output = game->ReadAll();
    ASSERT_EQ(game->Wait(), 0) << output;
    const Image image = Load(shot);
    EXPECT_EQ(image.width, c.width) << output;
    EXPECT_EQ(image.height, c.height) << output;
  }
}

TEST_F(GameWindow, AMouseClickOnThePauseButtonPausesTheGame) {
  const fs::path shot = Shot("paused.png");
  auto game = Game({}, shot);
  // The level is being built once the game says so; its first frames follow at once.
  std::string output;
  for (std::string line; output.find("quick play") == std::string::npos && !(line = game->ReadLine()).empty();)
    output += line;
  std::thread reader([&] { output += game->ReadAll(); });
  const bool clicked = ClickInGameWindow(display, kPauseButton, 800ms);
  std::this_thread::sleep_for(700ms);
  game->Signal(SIGTERM);  // closes the window as the window manager would: the last frame is saved
  reader.join();
  ASSERT_EQ(game->Wait(), 0) << output;
  ASSERT_TRUE(clicked) << "no game window showed up\n" << output;

  const Image image = Load(shot);
  ASSERT_EQ(image.width, 1280) << output;
  // The pause panel covers everything in dark blue-grey: the roadside, the fuel gauge, the pause button.
  for (glm::vec2 p : {glm::vec2(80.0f, 650.0f), kFuelGauge, kPauseButton + glm::vec2(-26.0f, 0.0f)}) {
    const glm::ivec3 c = image.At(p);
    EXPECT_TRUE(c.r < 70 && c.g < 70 && c.b < 80) << p.x << "," << p.y << ": " << c.r << " " << c.g << " " << c.b;
  }
}

TEST_F(GameWindow, ThePauseInterstitialIsDrawnOverEverythingAndItsCloseButtonClosesIt) {
  // Pauses once the game has logged `ready`, then (after `closeAfter`) clicks the ad's close button.
  const auto pausedWithAd = [&](const char* name, const char* ready, std::optional<std::chrono::milliseconds> closeAfter,
                                std::string& output) {
    const fs::path shot = Shot(name);
    auto game = Game({}, shot, true);
    for (std::string line; output.find(ready) == std::string::npos && !(line = game->ReadLine()).empty();)
      output += line;
    std::thread reader([&] { output += game->ReadAll(); });
    bool clicked = ClickInGameWindow(display, kPauseButton, 800ms);
    if (closeAfter) {
      std::this_thread::sleep_for(*closeAfter);
      clicked = clicked && ClickInGameWindow(display, adnet::AdCloseButtonRect().Center(), 0ms);
    }
    std::this_thread::sleep_for(700ms);
    game->Signal(SIGTERM);
    reader.join();
    EXPECT_EQ(game->Wait(), 0) << output;
    EXPECT_TRUE(clicked) << "no game window showed up\n" << output;
    return Load(shot);
  };

  // Up: the yellow "Ad" mark in the top left, the creative's sky behind it, no close button yet.
  std::string output;
  const Image up = pausedWithAd("interstitial.png", "interstitial/haulway-interstitial-2.json\n", std::nullopt, output);
  ASSERT_EQ(up.width, 1280) << output;
  ASSERT_NE(output.find("ads: shown interstitial A"), std::string::npos) << output;
  const glm::ivec3 mark = up.At({30.0f, 30.0f});
  EXPECT_TRUE(mark.r > 200 && mark.g > 160 && mark.b < 90) << mark.r << " " << mark.g << " " << mark.b;
  const glm::ivec3 sky = up.At({640.0f, 120.0f});
  EXPECT_FALSE(sky.r < 70 && sky.g < 70 && sky.b < 80) << "the pause panel shows instead of the ad";

  // Closed by its button once the countdown (3 s) has run: the pause panel is back on top. This
  // time the pause waits for the banner (requested half a second of game time after start-up).
  output.clear();
  const Image closed = pausedWithAd("interstitial_closed.png", "banner/haulway-banner-2.json\n", 3500ms, output);
  ASSERT_EQ(closed.width, 1280) << output;
  EXPECT_NE(output.find("ads: closed interstitial A"), std::string::npos) << output;
  for (glm::vec2 p : {glm::vec2(30.0f, 30.0f), glm::vec2(80.0f, 650.0f), kFuelGauge}) {
    const glm::ivec3 c = closed.At(p);
    EXPECT_TRUE(c.r < 70 && c.g < 70 && c.b < 80) << p.x << "," << p.y << ": " << c.r << " " << c.g << " " << c.b;
  }
  // The banner (tier 2: tier 1 has no fill) sits at the bottom over the panel: the orange truck of its creative.
  const glm::ivec3 truck = closed.At({520.0f, 692.0f});
  EXPECT_TRUE(truck.r > 180 && truck.g > 70 && truck.g < 150 && truck.b < 80)
      << truck.r << " " << truck.g << " " << truck.b << "\n" << output;
}

}  // namespace

namespace {

// The menu in the window, from the splash screen on, with our own services
// host: the promotion icon shows its downloaded picture in the top left
// corner, over the menu and the daily-reward window of a fresh install.
TEST_F(GameWindow, TheMenuShowsThePromotionIconWithItsDownloadedPicture) {
  const fs::path shot = Shot("menu_promo.png");
  fs::remove(shot);
  Process game({HAULWAY_BINARY, "--data-dir", data.string(), "--seed", "1", "--frames", "240", "--screenshot",
                shot.string()},
               display);
  const std::string output = game.ReadAll();
  ASSERT_EQ(game.Wait(), 0) << output;
  ASSERT_NE(output.find("promo/games/com.haulway.cargoferry_4: success"), std::string::npos) << output;

  const Image image = Load(shot);
  ASSERT_EQ(image.width, 1280) << output;
  // Inside the icon, above the truck drawn on it: the tile's own strong colour,
  // neither the dark menu behind nor the plain white of an icon without its picture.
  const glm::ivec3 c = image.At({47.0f, 58.0f});
  const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  EXPECT_GT(hi, 120) << c.r << " " << c.g << " " << c.b;
  EXPECT_GT(hi - lo, 60) << c.r << " " << c.g << " " << c.b;
}

}  // namespace
