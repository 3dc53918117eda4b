// The real game window under its own Xvfb: a few seconds of scripted
// driving in the first level, then the last frame is checked: not blank,
// the HUD where the layout puts it, and the truck moved. The screenshot
// stays in the build folder for a look.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/ui_layout.h"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// An X server of our own: Xvfb picks a free display number and writes it to a pipe once it is ready.
class Xvfb {
 public:
  explicit Xvfb(const fs::path& program) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    ssize_t got = 0, n = 0;
    while (got < static_cast<ssize_t>(sizeof buffer) - 1 && (n = read(fds[0], buffer + got, sizeof buffer - 1 - got)) > 0) {
      got += n;
      if (buffer[got - 1] == '\n') break;
    }
    close(fds[0]);
    if (got > 0) display = ":" + std::string(buffer, static_cast<size_t>(got - (buffer[got - 1] == '\n')));
  }
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  std::string display;  // empty when the server did not come up

 private:
  pid_t pid = -1;
};

struct GameRun {
  int exitCode = -1;
  std::string output;
};

GameRun RunGame(const std::string& display, const std::string& arguments) {
  const std::string command = "DISPLAY=" + display + " '" + HAULWAY_BINARY + "' " + arguments + " 2>&1";
  GameRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  glm::ivec3 At(float x, float y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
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

// The reference-canvas place of the HUD's pause button and fuel gauge (scenes/gameplay_scene.cpp).
glm::vec2 Anchored(glm::vec2 anchor) { return {anchor.x * engine::kCanvasSize.x, (1.0f - anchor.y) * engine::kCanvasSize.y}; }

TEST(GameWindow, DrivesTheFirstLevelAndDrawsTheWorldAndTheHud) {
  const auto xvfb = FindProgram("Xvfb");
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server(*xvfb);
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";

  const fs::path shot = fs::path(HAULWAY_BUILD_DIR) / "tests" / "desktop" / "first_level.png";
  const fs::path data = fs::temp_directory_path() / ("haulway-window-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::remove(shot);
  const GameRun run = RunGame(server.display, "--data-dir '" + data.string() + "' --seed 1 --level 1 --truck 1 "
                                          "--demo-drive --frames 300 --screenshot '" + shot.string() + "'");
  fs::remove_all(data);
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // The truck drove off from the spawn point.
  std::smatch moved;
  ASSERT_TRUE(std::regex_search(run.output, moved, std::regex(R"(moved ([0-9.]+) m)"))) << run.output;
  EXPECT_GT(std::stod(moved[1]), 5.0) << run.output;

  const Image image = Load(shot);
  ASSERT_EQ(image.width, 1280) << run.output;
  ASSERT_EQ(image.height, 720);
  // A drawn world has many colours; a blank or failed frame has a handful.
  std::set<int> colours;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    colours.insert((image.rgb[i] >> 3) << 10 | (image.rgb[i + 1] >> 3) << 5 | (image.rgb[i + 2] >> 3));
  EXPECT_GT(colours.size(), 400u);

  // The HUD over it: the orange pause button (left of its label) and the green fuel gauge, full at the start.
  const glm::ivec3 pause = image.At(Anchored({0.95f, 0.92f}).x - 26.0f, Anchored({0.95f, 0.92f}).y);
  EXPECT_GT(pause.r, 200);
  EXPECT_TRUE(pause.g > 110 && pause.g < 190) << pause.g;
  EXPECT_LT(pause.b, 80);
  const glm::ivec3 gauge = image.At(Anchored({0.12f, 0.92f}).x - 80.0f, Anchored({0.12f, 0.92f}).y);
  EXPECT_GT(gauge.g, 160);
  EXPECT_LT(gauge.r, 120);
}

}  // namespace
