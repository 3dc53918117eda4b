// Desktop runtime: window, context, frame loop.
#include "runtime/desktop_runtime.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui_button.h"
#include "runtime/audio_device.h"
#include "runtime/demo_drive.h"
#include "runtime/font.h"
#include "runtime/frame_stats.h"
#include "runtime/input_mapper.h"
#include "runtime/renderer.h"
#include "runtime/ui_order.h"
#include "runtime/ui_renderer.h"

namespace runtime {
namespace {

using Clock = std::chrono::steady_clock;
// With a set number of frames, each one advances the game by this step however long it took to
// compute, so 600 frames are 10 s of game time on any machine.
constexpr double kFixedFrame = 1.0 / 60.0;
// Counted from frame 0: frames 0 to 59 go to the warm-up list and frame 60 is the first one
// measured. A run of 60 frames or fewer leaves the measured lists empty.
constexpr long kWarmUpFrames = 60;  // left out of the frame-time figures: the level's first second

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The window and its GL context, closed in the right order.
struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Both handles start as null, so this cleans up after OpenWindow() failed at any step.
  // RunDesktop() declares its Window before everything else, so it is destroyed last and the
  // context still exists while the renderers are torn down.
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// On failure the Window keeps whatever was made so far; the caller only has to return and let its
// destructor run.
bool OpenWindow(Window& w) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    engine::LogError("desktop", "SDL", SDL_GetError());
    return false;
  }
  // SDL applies these attributes to windows and contexts created afterwards, so they must all be
  // set before SDL_CreateWindow().
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  w.window = SDL_CreateWindow("Haulway", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w.window) {
    engine::LogError("desktop", "window", SDL_GetError());
    return false;
  }
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context) {
    engine::LogError("desktop", "OpenGL 3.3 core context", SDL_GetError());
    return false;
  }
  // epoxy reports the version as major * 10 + minor, so 3.3 is 33. It asks the current context,
  // hence the check comes after SDL_GL_CreateContext(), which makes the new context current.
  if (epoxy_gl_version() < 33) {
    engine::LogError("desktop", "OpenGL", fmt::format("version {} is below 3.3", epoxy_gl_version()));
    return false;
  }
  return true;
}

// Size in pixels, for drawing and screenshots. On a high-DPI display it exceeds WindowSize(): at a
// scale of 2 a 1280x720 window has 2560x1440 pixels to draw.
glm::ivec2 DrawableSize(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return {w, h};
}

// Size in window units, the ones SDL gives mouse positions in; the input mapper gets this one, not
// the pixel size.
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
  // GL's first row is the bottom of the picture and a PNG's is the top, so the rows are copied in
  // reverse: at a height of 720, row 0 takes row 719.
  std::vector<uint8_t> flipped(pixels.size());
  const size_t row = static_cast<size_t>(size.x) * 4;
  for (int y = 0; y < size.y; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(size.y - 1 - y) * row), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row));
  // The framebuffer's alpha is whatever drawing left there; without this the PNG could show
  // see-through patches that the window never had.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  // A folder that cannot be made is not reported here: the write below then fails and logs the
  // path.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  if (!stbi_write_png(path.string().c_str(), size.x, size.y, 4, flipped.data(), static_cast<int>(row)))
    engine::LogError("desktop", path.string(), "screenshot could not be written");
  else
    engine::Log("screenshot " + path.string());
}

// Presses and releases from the mouse and touches go to the UI's buttons:
// a click is a release over the same button the press went down on.
class PointerButtons {
 public:
  void Dispatch(engine::Engine& engine, const std::vector<InputMapper::PointerEvent>& events) {
    // A scene load since the last call makes the remembered buttons stale, so they are forgotten
    // before any event is compared with them. A press begun in the old scene therefore never
    // clicks in the new one.
    if (engine.scenes.LoadCount() != loads) {
      held.clear();
      loads = engine.scenes.LoadCount();
    }
    for (const auto& e : events) {
      engine::UIButton* under = ButtonAt(engine, e.position);
      if (e.down) {
        // A press beside every button is kept as null, so dragging from empty space onto a button
        // and letting go there does not click it.
        held[e.id] = under;
        continue;
      }
      auto it = held.find(e.id);
      const bool same = it != held.end() && it->second && it->second == under;
      held.erase(e.id);
      // An earlier click in the same batch may have raised the load count; from then on the
      // batch's releases click nothing.
      if (same && engine.scenes.LoadCount() == loads) under->Click();
    }
  }
  // Null both for a pointer that is not down and for one that went down beside every button.
  const engine::UIButton* Held(int id) const {
    auto it = held.find(id);
    return it == held.end() ? nullptr : it->second;
  }

 private:
  std::map<int, engine::UIButton*> held;
  int loads = -1;
};

}  // namespace

// Returns nothing when the window, the context, the fonts or a renderer could not be set up, and 0
// once the frame loop has run, so the caller can tell "never started" from "finished".
std::optional<int> RunDesktop(const DesktopOptions& options) {
  Window window;
  if (!OpenWindow(window)) return std::nullopt;
  const bool fixedFrames = options.frames > 0;
  // Timed runs go as fast as they can; play waits for the display.
  const bool vsync = !fixedFrames && SDL_GL_SetSwapInterval(1) == 0;
  if (fixedFrames) SDL_GL_SetSwapInterval(0);
  SDL_DisplayMode mode{};
  // Asks the first display only. SDL gives a rate of 0 when it does not know, and 60 Hz is then
  // assumed; both the smoothing of delta and the sleep at the loop's end rest on this value.
  const double refresh = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60.0;

  Font font;
  Renderer renderer;
  UiRenderer ui;
  if (!font.Load(HAULWAY_FONT_DIR "/DejaVuSans.ttf", HAULWAY_FONT_DIR "/DejaVuSans-Bold.ttf") || !renderer.Init() ||
      !ui.Init(font))
    return std::nullopt;
  // Drawn and swapped before the engine is built and the game started, so the player sees a
  // loading screen during that work.
  ui.RenderLoading(DrawableSize(window.window));
  SDL_GL_SwapWindow(window.window);

  engine::EngineConfig config;
  config.dataDir = options.dataDir;
  config.seed = options.seed;
  engine::Engine engine(config);
  engine.platform.opener = [](const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) engine::LogError("platform", url, SDL_GetError());
  };
  std::unique_ptr<AudioDevice> audio = AudioDevice::OpenDefault();
  StartGame(engine, options.quickPlay);
  audio->Preload();

  InputMapper input;
  PointerButtons buttons;
  DemoDrive demo;
  std::vector<double> frameTimes, engineTimes, drawTimes, warmUpTimes;
  bool running = true, minimized = false, focused = true, appPaused = false;
  long frame = 0;
  // Taken after the start-up work, so that the first frame's delta does not include the loading
  // time.
  auto last = Clock::now();
  while (running) {
    const auto begin = Clock::now();
    Clock::duration excluded{};  // time spent on work that is not part of a frame
    double delta = std::chrono::duration<double>(begin - last).count();
    last = begin;
    // At 60 Hz the tolerance is 1.67 ms around 16.67 ms: a measured 17.5 ms counts as 16.67 ms,
    // while a missed refresh of 33.3 ms is passed on as measured.
    if (fixedFrames)
      delta = kFixedFrame;
    else if (vsync && std::abs(delta - 1.0 / refresh) < 0.1 / refresh)
      delta = 1.0 / refresh;  // whole display frames: physics steps stay even, no judder

    const glm::vec2 windowSize = WindowSize(window.window);
    SDL_Event e;
    // The queue is emptied before the pause state is worked out, so focus lost and regained within
    // one batch causes no pause.
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
      // Key repeats are left out, or holding F11 would flip the window back and forth.
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
        const bool full = SDL_GetWindowFlags(window.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
      if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimized = true;
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) minimized = false;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
      }
      if (e.type == SDL_APP_WILLENTERBACKGROUND) minimized = true;
      if (e.type == SDL_APP_DIDENTERFOREGROUND) minimized = false;
      input.Handle(e, windowSize);
    }
    // Either cause pauses the game, but the engine is told only of changes: losing focus and then
    // being minimized is one pause, and it ends only when both are over. An unfocused window is
    // still drawn; a minimized one is not.
    if ((minimized || !focused) != appPaused) {
      appPaused = minimized || !focused;
      engine.SetAppPaused(appPaused);
    }

    // Input, demo drive and clicks all come before Frame(), so that this frame already acts on the
    // events just polled.
    input.Fill(engine.input, windowSize);
    if (options.demoDrive) demo.Apply(engine, delta);
    buttons.Dispatch(engine, input.PointerEvents());
    // Read after the clicks were dispatched, so the comparison below sees the loads made during
    // Frame() itself.
    const int loadsBefore = engine.scenes.LoadCount();
    engine.Frame(delta);
    audio->Sync(engine);
    // A frame that ended in a scene load is not shown: the new scene's objects
    // only come alive in the next frame, and until then the old loading screen stays up.
    const bool justLoaded = engine.scenes.LoadCount() != loadsBefore;
    const auto simulated = Clock::now();

    const glm::ivec2 drawable = DrawableSize(window.window);
    // The frame in which the window was closed (or the set number ran out) is still drawn.
    const bool lastFrame = !running || (fixedFrames && frame + 1 >= options.frames);
    // The last frame is shown even if it ended in a load, but a minimized window is never drawn,
    // so no screenshot is taken then either.
    if (!minimized && (!justLoaded || lastFrame)) {
      UiRenderer::PointerState pointer;
      if (glm::vec2 mouse; input.MousePosition(mouse)) pointer.hovered = ButtonAt(engine, mouse);
      pointer.held = buttons.Held(0);
      renderer.Render(engine, drawable, static_cast<float>(delta));
      ui.Render(engine, drawable, pointer, renderer.ActiveTerrain(), static_cast<float>(delta));
      // Must come before the swap, after which the back buffer's contents are undefined. Reading
      // and compressing the picture is timed apart and taken out of the frame's figures.
      if (lastFrame && options.screenshot) {
        const auto shot = Clock::now();
        SaveScreenshot(*options.screenshot, drawable);
        excluded += Clock::now() - shot;
      }
      SDL_GL_SwapWindow(window.window);
      if (options.reportFrameTimes) glFinish();  // the frame is only done once the (software) GPU has drawn it
    }
    const auto end = Clock::now() - excluded;
    if (frame < kWarmUpFrames) warmUpTimes.push_back(Milliseconds(end - begin));
    if (frame >= kWarmUpFrames) {
      // The engine's part runs from the frame's start through events and audio, the drawing part
      // from there through the swap; together they make up the whole frame. The sleep below comes
      // after `end` and is not counted.
      frameTimes.push_back(Milliseconds(end - begin));
      engineTimes.push_back(Milliseconds(simulated - begin));
      drawTimes.push_back(Milliseconds(end - simulated));
    }
    input.EndFrame();
    ++frame;
    // A quit asked for by the game is noticed only here, once its frame is complete.
    if (engine.platform.quitRequested || lastFrame) running = false;
    // Without vsync (or while minimised) the loop keeps to the display's pace by itself.
    if (!fixedFrames && (!vsync || minimized))
      std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refresh)));
  }

  if (options.demoDrive) demo.Report();
  if (options.reportFrameTimes) {
    const FrameStats all = Summarize(frameTimes), sim = Summarize(engineTimes), draw = Summarize(drawTimes);
    const glm::ivec2 size = DrawableSize(window.window);
    std::printf("frame times over %zu frames at %dx%d (after %ld warm-up frames): median %.2f ms, p99 %.2f ms, worst %.2f ms\n",
                all.count, size.x, size.y, kWarmUpFrames, all.median, all.p99, all.worst);
    std::printf("  game frame median %.2f ms (p99 %.2f); drawing median %.2f ms (p99 %.2f)\n", sim.median, sim.p99,
                draw.median, draw.p99);
    // The first frame is reported by itself and left out of the worst value, which it would
    // otherwise dominate; with a single warm-up frame the second figure is 0.
    if (!warmUpTimes.empty())
      std::printf("  warm-up: first frame %.2f ms (the level's meshes and map are built in it), worst after it %.2f ms\n",
                  warmUpTimes.front(),
                  warmUpTimes.size() > 1 ? *std::max_element(warmUpTimes.begin() + 1, warmUpTimes.end()) : 0.0);
    const RenderStats& stats = renderer.Stats();
    std::printf("  last frame: %d draw calls for the world, %d for the UI; %d instances drawn, %d culled; %d terrain chunks\n",
                stats.drawCalls, ui.DrawCalls(), stats.instances, stats.culled, stats.terrainChunks);
    std::printf("  renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace runtime
