// Desktop runtime: window, context, frame loop.
#include "runtime/desktop/desktop_runtime.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>
#include <stb/stb_image_write.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/content_root.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/model_file.h"
#include "engine/settings_store.h"
#include "engine/terrain.h"
#include "engine/ui_button.h"
#include "engine/ui_layout.h"
#include "runtime/audio/audio_device.h"
#include "runtime/quit_signals.h"
#include "runtime/render/font.h"
#include "runtime/render/frame_stats.h"
#include "runtime/render/meshes.h"
#include "runtime/desktop/input_mapper.h"
#include "runtime/desktop/program_cache.h"
#include "runtime/pointer_dispatch.h"
#include "runtime/headless/script_driver.h"
#include "runtime/render/renderer.h"
#include "runtime/render/ui_order.h"
#include "runtime/render/ui_renderer.h"

namespace runtime {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFixedFrame = 1.0 / 60.0;
constexpr long kWarmUpFrames = 60;  // left out of the frame-time figures: the level's first second
// Drawn after the run, pass by pass, for the report's shares: waiting for
// each pass slows a frame, so none of the run's own frames is drawn so.
constexpr long kPassFrames = 16;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// How long ago the kernel started this process (its exec, before any
// library was loaded), in ms; to the kernel's clock tick (10 ms), so a
// little long rather than short. Negative when it cannot be read.
double ProcessAgeMs() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1.0;
  char text[1024] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // Field 22 (start time in clock ticks since boot) counts from after the command name's ')'.
  const char* at = std::strrchr(text, ')');
  unsigned long long ticks = 0;
  for (int field = 2; at && field < 22; ++field) at = std::strchr(at + 1, ' ');
  if (!at || n == 0 || std::sscanf(at + 1, "%llu", &ticks) != 1) return -1.0;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
  const double sinceBoot = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6;
  return sinceBoot - static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

#ifdef HAULWAY_SANITIZE
// The leak check runs at exit, after SDL has unloaded the GL driver: pinned,
// the libraries loaded now stay mapped, so the report can name them.
void PinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#endif

// The window and its GL context, closed in the right order.
struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
#ifdef HAULWAY_SANITIZE
    PinLoadedLibraries();
#endif
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// Mesa's GL driver (with the LLVM it brings, the most of what opening the
// window loads), loaded on a thread of its own while SDL's video starts
// (the display's replies, the keyboard's and input method's tables), so
// that opening the window finds it loaded. The build names the file where
// the system has one; elsewhere, and when it cannot be loaded, the window
// loads its driver as ever.
std::future<void> WarmUpGlDriver() {
#ifdef HAULWAY_GL_DRIVER
  return std::async(std::launch::async, [] {
    // Kept loaded: the window's GL library opens the same file.
    dlopen(HAULWAY_GL_DRIVER, RTLD_NOW | RTLD_LOCAL);
  });
#else
  return {};
#endif
}

// SDL's video. Its first start (the events') may fork a helper (D-Bus
// starting a session bus), and a child forked while another thread holds a
// lock (the allocator's, under the sanitizers) can wait on it for ever: no
// thread runs before it. The video's start comes after, beside the GL
// driver's loading.
bool StartVideo(std::future<void>& driverWarmUp) {
  // Game controllers come later (StartControllers): looking for them is no reason to wait for the world.
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    engine::LogError("desktop", "SDL", SDL_GetError());
    return false;
  }
  driverWarmUp = WarmUpGlDriver();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    engine::LogError("desktop", "SDL", SDL_GetError());
    return false;
  }
  // With no display server to reach, SDL falls back to drivers that show nothing.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    engine::LogError("desktop", "display", "no display server answers (SDL video driver " + driver + ")");
    return false;
  }
  return true;
}

// The window and its GL context, left current on the calling thread. The
// lines for the log are handed back: this runs beside the game's own start,
// and the log is the main thread's.
bool OpenWindow(Window& w, glm::ivec2 size, bool fullscreen, std::vector<std::string>& log) {
  const auto error = [&log](std::string_view subject, std::string_view what) {
    log.push_back(fmt::format("[desktop] {}: {}", subject, what));
    return false;
  };
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  w.window = SDL_CreateWindow("Haulway", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                  (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!w.window) return error("window", SDL_GetError());
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context) return error("OpenGL 3.3 core context", SDL_GetError());
  if (epoxy_gl_version() < 33) {
    SDL_GL_MakeCurrent(w.window, nullptr);
    return error("OpenGL", fmt::format("version {} is below 3.3", epoxy_gl_version()));
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  log.push_back(fmt::format("window: {} video, OpenGL {} on {}", driver ? driver : "",
                            reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                            reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
  return true;
}

// Those plugged in now announce themselves with the next events, as any plugged in later.
void StartControllers() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) engine::LogError("desktop", "game controllers", SDL_GetError());
}

glm::ivec2 DrawableSize(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return {w, h};
}

glm::vec2 WindowSize(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// The framebuffer as it is now (before the swap) to a PNG file.
void SaveScreenshot(const std::filesystem::path& path, glm::ivec2 size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  std::vector<uint8_t> flipped(pixels.size());
  const size_t row = static_cast<size_t>(size.x) * 4;
  for (int y = 0; y < size.y; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(size.y - 1 - y) * row), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row));
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  if (!stbi_write_png(path.string().c_str(), size.x, size.y, 4, flipped.data(), static_cast<int>(row)))
    engine::LogError("desktop", path.string(), "screenshot could not be written");
  else
    engine::Log("screenshot " + path.string());
}

// The window's state as its events leave it.
struct WindowState {
  bool open = true;
  bool minimized = false;
  bool focused = true;
  bool Paused() const { return minimized || !focused; }
};

void HandleWindowEvent(const SDL_Event& e, SDL_Window* window, WindowState& state) {
  if (e.type == SDL_QUIT) state.open = false;
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_MINIMIZED: state.minimized = true; break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN: state.minimized = false; break;
      case SDL_WINDOWEVENT_FOCUS_LOST: state.focused = false; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: state.focused = true; break;
      default: break;
    }
  }
  // Phones: the app goes to the background and comes back.
  if (e.type == SDL_APP_WILLENTERBACKGROUND) state.minimized = true;
  if (e.type == SDL_APP_DIDENTERFOREGROUND) state.minimized = false;
}

// The process's use of the machine so far: CPU time over all its threads (the software GL's
// drawing threads too) and how often one of them was switched out while it could have run on.
struct ProcessUse {
  double cpuMs = 0.0;
  long preempted = 0;
  static ProcessUse Now() {
    ProcessUse use;
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0)
      use.cpuMs = static_cast<double>(cpu.tv_sec) * 1000.0 + static_cast<double>(cpu.tv_nsec) * 1e-6;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) use.preempted = usage.ru_nivcsw;
    return use;
  }
};

// Where one frame's time went, so that a slow frame can be told apart as one with more to draw
// (more CPU time, the shadow map) or one that waited (switched out, the same work).
struct FrameCost {
  double issueMs = 0.0;    // the world's and the UI's drawing calls, on the main thread
  double presentMs = 0.0;  // the swap and the wait for the drawing to be done
  double cpuMs = 0.0;      // CPU time of every thread of the process
  long preempted = 0;      // times a thread of the process was switched out against its will
  bool shadowMap = false;  // the shadow map was drawn again
};

// Frame times of a run, for --report-frame-times.
class FrameTimes {
 public:
  void LoadingShown(double ms) { loadingMs = ms; }
  void WorldShown(double processMs, double loopMs, const std::string& scene) {
    worldProcessMs = processMs;
    worldLoopMs = loopMs;
    worldScene = scene;
  }
  void Add(long frame, double totalMs, double gameMs, const FrameCost& cost) {
    if (frame < kWarmUpFrames) {
      warmUp.push_back(totalMs);
      return;
    }
    total.push_back(totalMs);
    game.push_back(gameMs);
    drawing.push_back(totalMs - gameMs);
    frames.push_back(frame);
    costs.push_back(cost);
  }
  void Print(glm::ivec2 size, const RenderStats& world, int uiDrawCalls, const PassTimer& passes) const {
    const FrameStats all = Summarize(total), sim = Summarize(game), draw = Summarize(drawing);
    const auto late = std::count_if(total.begin(), total.end(), [](double ms) { return ms > 1000.0 * kFixedFrame; });
    std::printf("frame times over %zu frames at %dx%d (after %ld warm-up frames): median %.2f ms, p99 %.2f ms, worst %.2f ms; %td over 16.7 ms\n",
                all.count, size.x, size.y, kWarmUpFrames, all.median, all.p99, all.worst, late);
    std::printf("  game frame median %.2f ms (p99 %.2f); drawing median %.2f ms (p99 %.2f)\n", sim.median, sim.p99,
                draw.median, draw.p99);
    // The slowest frames by number, so a stall can be traced to what the game did then.
    std::vector<size_t> order(total.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t shown = std::min<size_t>(3, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                      [&](size_t a, size_t b) { return total[a] > total[b]; });
    std::string slowest;
    for (size_t k = 0; k < shown; ++k) {
      const FrameCost& c = costs[order[k]];
      slowest += fmt::format("{}frame {} {:.2f} ms (game {:.2f}, drawing issued {:.2f}, swap and finish {:.2f}; CPU {:.1f} ms, {} preempted{})",
                             k ? ", " : "", frames[order[k]], total[order[k]], game[order[k]], c.issueMs, c.presentMs,
                             c.cpuMs, c.preempted, c.shadowMap ? "; shadow map" : "");
    }
    if (shown) std::printf("  slowest: %s\n", slowest.c_str());
    // What a frame takes as a rule, for the slowest to be read against; with and without the map.
    std::vector<double> cpu, preempted, withMap, withoutMap;
    for (size_t i = 0; i < costs.size(); ++i) {
      cpu.push_back(costs[i].cpuMs);
      preempted.push_back(static_cast<double>(costs[i].preempted));
      (costs[i].shadowMap ? withMap : withoutMap).push_back(total[i]);
    }
    if (!costs.empty()) {
      const FrameStats work = Summarize(cpu), switched = Summarize(preempted);
      std::printf("  per frame: CPU over all threads median %.1f ms (p99 %.1f), preempted median %.0f times (p99 %.0f); shadow map drawn in %zu of %zu frames (median %.2f ms, the others %.2f ms)\n",
                  work.median, work.p99, switched.median, switched.p99, withMap.size(), costs.size(),
                  Summarize(withMap).median, Summarize(withoutMap).median);
    }
    if (worldProcessMs >= 0.0)
      std::printf("  start: first frame of the world (%s) drawn %.0f ms after the process started (%.0f ms after the window was asked for; the loading screen at %.0f ms)\n",
                  worldScene.c_str(), worldProcessMs, worldLoopMs, loadingMs);
    if (!warmUp.empty())
      std::printf("  warm-up: first frame %.2f ms (the level's meshes and map and the pipelines it draws are built in it, the others right after it), worst after it %.2f ms\n",
                  warmUp.front(), warmUp.size() > 1 ? *std::max_element(warmUp.begin() + 1, warmUp.end()) : 0.0);
    std::printf("  last frame: %d draw calls for the world, %d for the UI; %d instances drawn, %d culled; %d terrain chunks; %ld triangles\n",
                world.drawCalls, uiDrawCalls, world.instances, world.culled, world.terrainChunks, world.triangles);
    std::printf("  drawing by pass (%ld more frames of the last one, each pass waited for): %s\n", kPassFrames,
                passes.Shares().c_str());
    std::printf("  renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);
  }

 private:
  std::vector<double> warmUp, total, game, drawing;
  std::vector<long> frames;
  std::vector<FrameCost> costs;
  double loadingMs = 0.0;
  double worldProcessMs = -1.0, worldLoopMs = 0.0;
  std::string worldScene;
};

}  // namespace

std::optional<int> RunDesktop(const DesktopOptions& options) {
  const auto started = Clock::now();
  Window window;
  std::future<void> driverWarmUp;  // waited for on every way out
  if (!StartVideo(driverWarmUp)) return std::nullopt;
  // The model files are read while the window opens; the drawing's thread uploads them.
  std::future<engine::ModelLibrary> modelFiles = std::async(std::launch::async, [] {
    engine::ModelLibrary library;
    library.LoadFolder((engine::ContentRoot() / "models").string());
    return library;
  });
  // The sound device too, with its clips: opening it loads its own libraries (which waits while
  // the window's thread loads the GL driver's), and the main thread need not wait with it.
  std::future<std::unique_ptr<AudioDevice>> sound = std::async(std::launch::async, [] {
    std::unique_ptr<AudioDevice> device = AudioDevice::OpenDefault();
    device->Preload();
    return device;
  });
  const bool fixedFrames = options.frames > 0;

  FrameTimes times;
  Font font;
  // The font too: baked by the build, baked here only when that file is missing or stale.
  std::future<bool> fontRead = std::async(std::launch::async, [&font] {
    return font.Read((engine::ContentRoot() / "font.atlas").string()) ||
           font.Load(HAULWAY_FONT_DIR "/DejaVuSans.ttf", HAULWAY_FONT_DIR "/DejaVuSans-Bold.ttf");
  });
  Renderer renderer;
  UiRenderer ui;
  // The programs as the GL linked them last time, from the data folder: no compiling at start.
  DesktopProgramCache programs(options.dataDir.empty() ? std::filesystem::path() : options.dataDir / "gl-programs");
  renderer.programs = ui.programs = &programs;
  // The window opens and its drawing is made ready (the GL driver loaded,
  // the programs built and tried) on a thread of its own while this one
  // builds the engine and the first scene; the GL context comes over to
  // this thread when that one is done. Until then this thread makes no SDL
  // or GL call, and that thread touches nothing of the game. X11 and
  // Wayland let any thread open the window whose events this one takes
  // later; elsewhere (Windows, macOS, the phones) it is opened here first.
  const std::string videoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const bool openBeside = videoDriver == "x11" || videoDriver == "wayland";
  bool windowOpen = false, drawingReady = false, vsync = false;
  std::vector<std::string> windowLog;  // the window's lines, logged here once that thread is done
  const auto open = [&] {
    if (!OpenWindow(window, options.windowSize, options.fullscreen, windowLog)) return false;
    // Timed runs go as fast as they can; play waits for the display.
    vsync = !fixedFrames && SDL_GL_SetSwapInterval(1) == 0;
    if (fixedFrames) SDL_GL_SetSwapInterval(0);
    return windowOpen = true;
  };
  if (!openBeside) {
    const bool opened = open();
    for (const std::string& line : windowLog) engine::Log(line);
    windowLog.clear();
    if (!opened) return std::nullopt;
    SDL_GL_MakeCurrent(window.window, nullptr);
  }
  // An SDL thread, so SDL frees what it keeps for the thread (the current context) when it ends.
  struct BringUp {
    std::function<void()> work;
    SDL_Thread* thread = nullptr;
    void Join() {
      if (thread) SDL_WaitThread(thread, nullptr);
      thread = nullptr;
    }
    // Joined on every way out: the work holds references to all of the above.
    ~BringUp() { Join(); }
  } drawingBringUp{[&] {
    if (openBeside && !open()) return;
    if (!openBeside && SDL_GL_MakeCurrent(window.window, window.context) != 0) {
      windowLog.push_back(fmt::format("[desktop] OpenGL context: {}", SDL_GetError()));
      return;
    }
    programs.Open();
    const bool fontReady = fontRead.get();
    if (fontReady && ui.Init(font)) {
      // The loading screen first; the world's programs are built and tried behind it.
      ui.RenderLoading(DrawableSize(window.window));
      SDL_GL_SwapWindow(window.window);
      if (options.reportFrameTimes) glFinish();
      times.LoadingShown(Milliseconds(Clock::now() - started));
      const engine::ModelLibrary models = modelFiles.get();
      // Only what the first frame draws is built before it (by that frame); the rest right after it.
      drawingReady = renderer.Init(&models, /*prewarm=*/false);
    }
    SDL_GL_MakeCurrent(window.window, nullptr);
  }};
  drawingBringUp.thread = SDL_CreateThread(
      [](void* bringUp) {
        static_cast<BringUp*>(bringUp)->work();
        return 0;
      },
      "drawing", &drawingBringUp);
  if (!drawingBringUp.thread) drawingBringUp.work();  // no thread to be had: here, first, as one thread

  engine::EngineConfig config;
  config.dataDir = options.dataDir;
  config.seed = options.seed;
  engine::Engine engine(config);
  engine.web.decodeOnWorker = true;  // a large picture never stalls a frame
  engine.platform.opener = [](const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) engine::LogError("platform", url, SDL_GetError());
  };
  ServicesConnection services(engine, options.services);
  options.game.start(engine, options.quickPlay);
  NoticeUnsavedProgress(engine, options.game);
  // The minimap's picture of the first scene's ground, made here while the drawing gets ready.
  std::vector<engine::Terrain*> terrains;  // the scene's grounds (enlisted only once the scene comes alive)
  for (const engine::GameObject* root : engine.Roots()) root->GetComponentsInChildren(terrains);
  // Its meshes too, the ground's and the road's each on a thread of its own: all three only read
  // the ground, which stays as it is until all are made.
  std::vector<uint8_t> mapImage;
  Renderer::GroundMeshes groundMeshes;
  if (terrains.size() == 1) {
    const engine::Terrain* ground = terrains.front();
    std::future<TerrainMesh> road = std::async(std::launch::async, [ground] { return BuildRoadMesh(*ground); });
    std::future<Renderer::GroundMeshes> meshes =
        std::async(std::launch::async, [ground] { return Renderer::MakeGroundMeshes(*ground); });
    mapImage = UiRenderer::MakeMapImage(*ground);
    groundMeshes = meshes.get();
    groundMeshes.roadMesh = road.get();
  }
  std::unique_ptr<AudioDevice> audio = sound.get();
  drawingBringUp.Join();
  for (const std::string& line : windowLog) engine::Log(line);
  for (const std::string& line : programs.TakeNotes()) engine::Log(line);
  if (!windowOpen) return std::nullopt;
  if (SDL_GL_MakeCurrent(window.window, window.context) != 0) {
    engine::LogError("desktop", "OpenGL context", SDL_GetError());
    return std::nullopt;
  }
  if (!drawingReady) return std::nullopt;
  SDL_DisplayMode mode{};
  const double refresh = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60.0;
  const auto displayFrame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refresh));
  if (!mapImage.empty()) ui.OfferMapImage(*terrains.front(), engine.scenes.LoadCount(), std::move(mapImage));
  if (groundMeshes.terrain) renderer.OfferGroundMeshes(std::move(groundMeshes));

  InputMapper input;
  PointerButtons buttons;
  std::unique_ptr<WindowDriver> driver = options.makeDriver ? options.makeDriver(engine) : nullptr;
  WindowState state;
  bool appPaused = false;
  bool worldShown = false;  // the first frame the loop draws: the scene's world, past the loading screen
  bool controllersStarted = false;  // after the world's first frame (or the first second, if it is not drawn)
  auto last = Clock::now();
  for (long frame = 0; state.open && !engine.platform.quitRequested; ++frame) {
    const auto begin = Clock::now();
    const ProcessUse useBefore = options.reportFrameTimes ? ProcessUse::Now() : ProcessUse{};
    FrameCost cost;
    double delta = std::chrono::duration<double>(begin - last).count();
    last = begin;
    if (fixedFrames)
      delta = kFixedFrame;
    else if (vsync && std::abs(delta - 1.0 / refresh) < 0.1 / refresh)
      delta = 1.0 / refresh;  // whole display frames: physics steps stay even, no judder

    const glm::vec2 windowSize = WindowSize(window.window);
    engine.uiCanvas = engine::CanvasFor(windowSize);  // the UI keeps its proportions on any window shape
    for (SDL_Event e; SDL_PollEvent(&e);) {
      HandleWindowEvent(e, window.window, state);
      input.Handle(e, windowSize);
    }
    if (const int signal = QuitSignal(); signal && state.open) {
      engine::Log(fmt::format("{}: quitting", QuitSignalName(signal)));
      state.open = false;
    }
    if (state.Paused() != appPaused) {
      appPaused = state.Paused();
      engine.SetAppPaused(appPaused);
    }

    input.Fill(engine.input, windowSize);
    if (driver) driver->BeforeFrame(delta);
    DispatchPointers(engine, buttons, input.PointerEvents());
    const int loadsBefore = engine.scenes.LoadCount();
    StepFrame(engine, delta);
    audio->Sync(engine);
    const auto simulated = Clock::now();

    // The frame in which the window was closed (or the set number ran out) is still drawn. A
    // frame that ended in a scene load is not: the new scene's objects only come alive in the
    // next frame, and until then the old loading screen stays up.
    const bool lastFrame = !state.open || engine.platform.quitRequested || (fixedFrames && frame + 1 >= options.frames);
    const bool justLoaded = engine.scenes.LoadCount() != loadsBefore;
    Clock::duration excluded{};  // writing a screenshot is not part of the frame
    if (!state.minimized && (!justLoaded || lastFrame)) {
      const glm::ivec2 drawable = DrawableSize(window.window);
      UiRenderer::PointerState pointer;
      if (glm::vec2 mouse; input.MousePosition(mouse)) pointer.hovered = ButtonAt(engine, mouse);
      pointer.held = buttons.Held(0);
      const auto issue = Clock::now();
      renderer.Render(engine, drawable, static_cast<float>(delta));
      ui.Render(engine, drawable, pointer, renderer.ActiveTerrain(), static_cast<float>(delta));
      renderer.passes.Done("ui");
      cost.issueMs = Milliseconds(Clock::now() - issue);
      cost.shadowMap = renderer.Stats().shadowMap;
      if (lastFrame && options.screenshot) {
        const auto shot = Clock::now();
        SaveScreenshot(*options.screenshot, drawable);
        excluded = Clock::now() - shot;
      }
      const auto swap = Clock::now();
      SDL_GL_SwapWindow(window.window);
      if (options.reportFrameTimes) glFinish();  // the frame is only done once the (software) GPU has drawn it
      cost.presentMs = Milliseconds(Clock::now() - swap);
      if (!worldShown) {
        worldShown = true;
        times.WorldShown(ProcessAgeMs(), Milliseconds(Clock::now() - started), engine.scenes.ActiveName());
        renderer.Prewarm();
      }
    }
    if (options.reportFrameTimes) {
      const ProcessUse useAfter = ProcessUse::Now();
      cost.cpuMs = useAfter.cpuMs - useBefore.cpuMs;
      cost.preempted = useAfter.preempted - useBefore.preempted;
    }
    times.Add(frame, Milliseconds(Clock::now() - begin - excluded), Milliseconds(simulated - begin), cost);
    if (!controllersStarted && (worldShown || frame + 1 >= kWarmUpFrames)) {
      StartControllers();
      controllersStarted = true;
    }
    input.EndFrame();
    if (lastFrame) break;
    // The loop keeps to the display's pace by itself too: vsync may be refused, or
    // granted and not kept (virtual displays), and minimised windows do not swap.
    if (!fixedFrames) std::this_thread::sleep_until(begin + displayFrame);
  }

  if (driver) driver->Finished();
  if (options.reportFrameTimes && !state.minimized) {
    // The drawing's shares by pass, from a few more draws of the last frame.
    renderer.passes.enabled = true;
    const glm::ivec2 drawable = DrawableSize(window.window);
    for (long k = 0; k < kPassFrames; ++k) {
      renderer.Render(engine, drawable, 0.0f);
      ui.Render(engine, drawable, UiRenderer::PointerState{}, renderer.ActiveTerrain(), 0.0f);
      renderer.passes.Done("ui");
      glFinish();
    }
    renderer.passes.enabled = false;
  }
  if (options.reportFrameTimes) times.Print(DrawableSize(window.window), renderer.Stats(), ui.DrawCalls(), renderer.passes);
  return 0;
}

}  // namespace runtime
