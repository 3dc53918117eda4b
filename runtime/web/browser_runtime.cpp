// The window runtime in a browser page: the page's canvas with a WebGL 2
// context, filling the viewport and following its resizes and turns at the
// device's pixel ratio; the game's frames on the browser's animation
// frames; the 3D world and the UI drawn as on the desktop; touch, mouse,
// keyboard, gamepads and tilt from runtime/web/browser_input; sound through
// emscripten's OpenAL over Web Audio (started by the first tap or key, as
// browsers require); the page being hidden or shown as the app being paused
// or resumed; the save folder written back to IndexedDB after the frames
// that changed it. Same entry point as the desktop's (RunDesktop), so app/
// starts either the same way.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <fmt/format.h>
#include <memory>
#include <string>

#include "engine/content_root.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_layout.h"
#include "runtime/audio/audio_device.h"
#include "runtime/desktop/desktop_runtime.h"
#include "runtime/headless/script_driver.h"
#include "runtime/pointer_dispatch.h"
#include "runtime/render/font.h"
#include "runtime/render/renderer.h"
#include "runtime/render/ui_order.h"
#include "runtime/render/ui_renderer.h"
#include "runtime/web/browser_input.h"
#include "runtime/web/browser_storage.h"
#include "runtime/web/page.h"

namespace runtime {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kMaxDelta = 0.25;  // a tab that slept long resumes with one long frame, not a pile
constexpr double kFixedFrame = 1.0 / 60.0;  // --frames (?frames=N): every frame this long, as on the desktop

// The page's side of the game's state (web/index.html).
EM_JS(void, haulway_page_notice, (const char* text), {
  if (typeof Module.haulwayNotice === "function") Module.haulwayNotice(UTF8ToString(text));
});
EM_JS(void, haulway_page_frame, (int frame, const char* scene), {
  if (typeof Module.haulwayFrame === "function") Module.haulwayFrame(frame, UTF8ToString(scene));
});
EM_JS(void, haulway_open_url, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
EM_JS(int, haulway_user_agent_kind, (), {
  var ua = navigator.userAgent || "";
  if (ua.indexOf("Android") >= 0) return 1;
  if (ua.indexOf("iPhone") >= 0 || ua.indexOf("iPad") >= 0 || ua.indexOf("iPod") >= 0) return 2;
  return 0;
});

// Everything the frames need, alive for the page's lifetime (the main loop
// never returns to RunDesktop's frame).
struct Game {
  DesktopOptions options;
  Font font;
  Renderer renderer;
  UiRenderer ui;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<AudioDevice> audio;
  std::unique_ptr<ServicesConnection> services;
  std::unique_ptr<WindowDriver> driver;
  web::BrowserInput input;
  web::BrowserStorage storage;
  PointerButtons buttons;
  double last = 0.0;
  long frame = 0;
  bool appPaused = false;
  bool hidden = false;
  glm::ivec2 drawable{0, 0};
  glm::vec2 view{1280.0f, 720.0f};  // the canvas in CSS pixels
};

Game* running = nullptr;  // for the page's probes

glm::vec2 ToCss(const Game& g, glm::vec2 reference) { return reference / g.engine->uiCanvas * g.view; }

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  static_cast<Game*>(user)->hidden = e->hidden;
  return EM_FALSE;
}

// The canvas's CSS size, and its drawing buffer made to match it at the device's pixel ratio.
glm::vec2 FitCanvas(Game& g) {
  double cssW = 0.0, cssH = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  const double ratio = emscripten_get_device_pixel_ratio();
  const glm::ivec2 want{std::max(1, static_cast<int>(std::lround(cssW * ratio))),
                        std::max(1, static_cast<int>(std::lround(cssH * ratio)))};
  if (want != g.drawable) {
    emscripten_set_canvas_element_size(kCanvas, want.x, want.y);
    g.drawable = want;
  }
  return {static_cast<float>(std::max(cssW, 1.0)), static_cast<float>(std::max(cssH, 1.0))};
}

void Frame(void* user) {
  Game& g = *static_cast<Game*>(user);
  engine::Engine& engine = *g.engine;
  const double now = emscripten_get_now() / 1000.0;
  const bool fixedFrames = g.options.frames > 0;
  const double delta = fixedFrames || g.last == 0.0 ? kFixedFrame : std::min(now - g.last, kMaxDelta);
  g.last = now;

  const glm::vec2 view = g.view = FitCanvas(g);
  engine.uiCanvas = engine::CanvasFor(view);  // the UI keeps its anchors on any page shape, portrait or landscape
  g.input.SetViewSize(view);
  if (g.hidden != g.appPaused) {
    g.appPaused = g.hidden;
    engine.SetAppPaused(g.appPaused);
  }
  g.input.Fill(engine.input);
  if (g.driver) g.driver->BeforeFrame(delta);
  DispatchPointers(engine, g.buttons, g.input.PointerEvents());
  const int loadsBefore = engine.scenes.LoadCount();
  StepFrame(engine, delta);
  g.audio->Sync(engine);
  // A frame that ended in a scene load is not drawn: the new scene's objects come alive next frame.
  if (!g.hidden && engine.scenes.LoadCount() == loadsBefore) {
    UiRenderer::PointerState pointer;
    if (glm::vec2 mouse; g.input.MousePosition(mouse)) pointer.hovered = ButtonAt(engine, mouse);
    pointer.held = g.buttons.Held(0);
    g.renderer.Render(engine, g.drawable, static_cast<float>(delta));
    g.ui.Render(engine, g.drawable, pointer, g.renderer.ActiveTerrain(), static_cast<float>(delta));
    haulway_page_frame(static_cast<int>(g.frame), engine.scenes.ActiveName().c_str());
  }
  g.input.EndFrame();
  g.storage.AfterFrame();
  ++g.frame;
  if (fixedFrames && g.frame >= g.options.frames) engine.platform.quitRequested = true;
  if (engine.platform.quitRequested) {
    engine::Log("quit: the game has ended (the page stays)");
    haulway_page_notice("The game has ended. Reload the page to play again.");
    emscripten_cancel_main_loop();
  }
}

}  // namespace

// Probes for the page's tests (tests/web), read-only: where a named UI
// element is now (CSS pixels of the canvas) and a stored number; the
// game's own (the truck's speed, the ad on top) are in scripting/.
extern "C" {

EMSCRIPTEN_KEEPALIVE int haulway_probe_rect(const char* name, float* out) {
  if (!running) return 0;
  const engine::GameObject* object = running->engine->Find(name);
  if (!object || !object->ActiveInHierarchy()) return 0;
  const engine::ScreenRect r = engine::LayoutRect(*object);
  const glm::vec2 a = ToCss(*running, r.min), b = ToCss(*running, r.max);
  out[0] = a.x, out[1] = a.y, out[2] = b.x, out[3] = b.y;
  return 1;
}

EMSCRIPTEN_KEEPALIVE int haulway_probe_store(const char* key) { return running ? running->engine->store().GetInt(key) : 0; }

}  // extern "C"

namespace web {
engine::Engine* PageEngine() { return running ? running->engine.get() : nullptr; }
glm::vec2 PageToCss(glm::vec2 reference) { return running ? ToCss(*running, reference) : reference; }
}  // namespace web

std::optional<int> RunDesktop(const DesktopOptions& options) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  // No multisampling, as the desktop's window has none: the same picture, and
  // with a software GPU (SwiftShader) four samples a pixel made each frame
  // about half again as long.
  attributes.antialias = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0) {
    engine::LogError("web", "WebGL 2", "this browser gives no WebGL 2 context");
    haulway_page_notice("This game needs WebGL 2, which this browser does not offer (or has switched off).");
    return 1;
  }
  emscripten_webgl_make_context_current(context);
  engine::Log(fmt::format("window: WebGL 2, {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER))));

  auto* g = new Game;  // lives as long as the page
  g->options = options;
  FitCanvas(*g);
  const bool fontReady = g->font.Read((engine::ContentRoot() / "font.atlas").string()) ||
                         g->font.Load(HAULWAY_FONT_DIR "/DejaVuSans.ttf", HAULWAY_FONT_DIR "/DejaVuSans-Bold.ttf");
  if (!fontReady || !g->ui.Init(g->font)) return 1;
  g->ui.RenderLoading(g->drawable);
  if (!g->renderer.Init()) {
    haulway_page_notice("The game's drawing programs do not build on this browser's WebGL 2.");
    return 1;
  }

  engine::EngineConfig config;
  config.dataDir = options.dataDir;
  config.seed = options.seed;
  g->engine = std::make_unique<engine::Engine>(config);
  engine::Engine& engine = *g->engine;
  // Where the browser cannot keep the save, or the store cannot be written: said once, before playing.
  // (The browser's reason reads as a whole phrase: storage missing, or another tab keeping the save.)
  const std::string browserTrouble = web::BrowserStorage::Trouble();
  if (!browserTrouble.empty()) engine::LogError("store", "browser storage", browserTrouble + "; this session is read-only");
  if (const std::string& trouble = engine.store().Trouble(); !trouble.empty() || !browserTrouble.empty())
    haulway_page_notice(
        ("Your progress cannot be saved this session: " + (browserTrouble.empty() ? "the save file " + trouble : browserTrouble) + ".")
            .c_str());
  switch (haulway_user_agent_kind()) {
    case 1: engine.platform.kind = engine::PlatformKind::Android; break;
    case 2: engine.platform.kind = engine::PlatformKind::IPhone; break;
    default: break;
  }
  engine.platform.opener = [](const std::string& url) { haulway_open_url(url.c_str()); };
  g->audio = AudioDevice::OpenDefault();
  g->services = std::make_unique<ServicesConnection>(engine, options.services);
  options.game.start(engine, options.quickPlay);
  g->audio->Preload();
  // The game's own notice, with the browser's reason where the browser is why.
  NoticeUnsavedProgress(engine, options.game, browserTrouble);
  if (options.makeDriver) g->driver = options.makeDriver(engine);
  emscripten_set_visibilitychange_callback(g, EM_FALSE, OnVisibility);
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) g->hidden = visibility.hidden;

  running = g;
  // The browser's animation frames drive the game from here on.
  emscripten_set_main_loop_arg(Frame, g, 0, EM_TRUE);
  return 0;
}

}  // namespace runtime
