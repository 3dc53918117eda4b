// BrowserInput.
#include "runtime/web/browser_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/ui_layout.h"

namespace runtime::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr float kStickDeadZone = 0.15f;
// Divides the accelerometer's metres per second squared into units of g.
constexpr float kGravity = 9.80665f;

// Rescales what lies beyond the dead zone to the full range, so the value grows from 0 with no
// jump at the edge: 0.15 gives 0, 0.575 gives 0.5, 1 gives 1, and the sign is kept.
float WithoutDeadZone(double v) {
  const float magnitude = std::abs(static_cast<float>(v));
  if (magnitude < kStickDeadZone) return 0.0f;
  return std::copysign(std::min((magnitude - kStickDeadZone) / (1.0f - kStickDeadZone), 1.0f), static_cast<float>(v));
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  auto* in = static_cast<BrowserInput*>(user);
  const glm::vec2 at{static_cast<float>(e->targetX), static_cast<float>(e->targetY)};
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    in->Move(0, at);
    return EM_FALSE;
  }
  // Only the primary button acts as a pointer; the others keep the browser's own behaviour.
  if (e->button != 0) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) in->Down(0, at);
  if (type == EMSCRIPTEN_EVENT_MOUSEUP) in->Up(0, at);
  return EM_TRUE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  auto* in = static_cast<BrowserInput*>(user);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The event also lists fingers that did not change. Without this test, lifting one finger
    // would release the others still held.
    if (!t.isChanged) continue;
    // Touch ids start at 1 here, so a touch never shares the mouse's 0.
    const int id = 1 + static_cast<int>(t.identifier & 0x3fffffff);
    const glm::vec2 at{static_cast<float>(t.targetX), static_cast<float>(t.targetY)};
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) in->Down(id, at);
    if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) in->Move(id, at);
    if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) in->Up(id, at);
  }
  return EM_TRUE;  // no mouse events made up from the touches, no scrolling
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  auto* in = static_cast<BrowserInput*>(user);
  const std::string code = e->code;
  // Ignoring repeats keeps a held F11 from switching back and forth. Returning true below stops
  // the browser's own F11 action.
  if (type == EMSCRIPTEN_EVENT_KEYDOWN && code == "F11" && !e->repeat) {
    EmscriptenFullscreenStrategy strategy{};
    strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
    strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_HIDEF;
    strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
    EmscriptenFullscreenChangeEvent now{};
    if (emscripten_get_fullscreen_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.isFullscreen)
      emscripten_exit_fullscreen();
    else
      emscripten_request_fullscreen_strategy(kCanvas, EM_TRUE, &strategy);
    return EM_TRUE;
  }
  // A held key is already in the set, so repeats add nothing, and passing them on would queue a
  // back for each repeat of Escape.
  if (e->repeat) return EM_TRUE;
  in->Key(code, type == EMSCRIPTEN_EVENT_KEYDOWN);
  // The page does not scroll under the game's keys.
  return code.starts_with("Arrow") || code == "Space" || code == "Escape";
}

EM_BOOL OnMotion(int, const EmscriptenDeviceMotionEvent* e, void* user) {
  // Without this field no reading is stored, and Fill() goes on taking the tilt from the mouse.
  if (!(e->supportedFields & EMSCRIPTEN_DEVICE_MOTION_EVENT_SUPPORTS_ACCELERATION_INCLUDING_GRAVITY)) return EM_FALSE;
  static_cast<BrowserInput*>(user)->Motion(glm::vec3(e->accelerationIncludingGravityX, e->accelerationIncludingGravityY,
                                                     e->accelerationIncludingGravityZ));
  return EM_FALSE;
}

// The screen's turn from the device's natural orientation, in degrees.
EM_JS(int, haulway_screen_angle, (), {
  if (typeof screen === 'object' && screen.orientation) return screen.orientation.angle | 0;
  return typeof window === 'object' && typeof window.orientation === 'number' ? window.orientation | 0 : 0;
});

}  // namespace

BrowserInput::BrowserInput() {
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
  // Listens on the document rather than the canvas, so a button released outside the canvas still
  // ends its press.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_devicemotion_callback(this, EM_TRUE, OnMotion);
}

// The callbacks hold a raw pointer to this object, so they must go before it does. The call
// removes every listener registered through html5.h, not only those set above.
BrowserInput::~BrowserInput() { emscripten_html5_remove_all_event_listeners(); }

// Scales by share of the view: a point halfway across the page's canvas lands halfway across the
// reference canvas. A view with no size gives the origin instead of a division by zero.
glm::vec2 BrowserInput::ToReference(glm::vec2 css) const {
  if (viewSize.x <= 0.0f || viewSize.y <= 0.0f) return glm::vec2(0.0f);
  return css / viewSize * engine::CanvasFor(viewSize);
}

void BrowserInput::Down(int id, glm::vec2 css) {
  const glm::vec2 at = ToReference(css);
  // Only the mouse updates the stored position, so a touch affects neither hovering nor the tilt
  // taken from the mouse.
  if (id == 0) {
    mouse = at;
    mouseSeen = true;
  }
  pointers.Down(id, at);
}

void BrowserInput::Move(int id, glm::vec2 css) {
  const glm::vec2 at = ToReference(css);
  if (id == 0) {
    mouse = at;
    mouseSeen = true;
  }
  pointers.Move(id, at);
}

void BrowserInput::Up(int id, glm::vec2 css) {
  pointers.Up(id, ToReference(css));
}

void BrowserInput::Key(const std::string& code, bool down) {
  // Latched here rather than read from the key set, so an Escape pressed and released between two
  // frames still counts.
  if (down && code == "Escape") backQueued = true;
  if (down)
    keys.insert(code);
  else
    keys.erase(code);
}

// Until the first mouse event this returns false and leaves the output untouched.
bool BrowserInput::MousePosition(glm::vec2& out) const {
  if (!mouseSeen) return false;
  out = mouse;
  return true;
}

// Runs once a frame, after SetViewSize(), because the mouse tilt below is worked out from the
// current view size. Keys set the drive values first and gamepads are then merged in.
void BrowserInput::Fill(engine::Input& input) {
  pointers.Fill(input);
  const auto key = [&](const char* a, const char* b) { return keys.count(a) || keys.count(b) ? 1.0f : 0.0f; };
  // Opposite keys held together cancel to 0.
  float steer = key("ArrowRight", "KeyD") - key("ArrowLeft", "KeyA");
  float throttle = key("ArrowUp", "KeyW");
  float brake = key("ArrowDown", "KeyS");
  float handbrake = keys.count("Space") ? 1.0f : 0.0f;
  // Gamepads in the standard mapping: left stick, triggers, B or the right shoulder, Back.
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
    // The status calls read the snapshot taken by the sample call above, so sampling must come
    // first.
    for (int i = 0; i < emscripten_get_num_gamepads(); ++i) {
      EmscriptenGamepadEvent pad{};
      if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) continue;
      // The axis and button numbers below have a fixed meaning only in the standard mapping.
      if (std::string(pad.mapping) != "standard") continue;
      const float stick = pad.numAxes > 0 ? WithoutDeadZone(pad.axis[0]) : 0.0f;
      // The stronger input wins, so a stick at rest does not cancel the keys: with a key at 1, a
      // stick at 0.6 changes nothing.
      if (std::abs(stick) > std::abs(steer)) steer = stick;
      if (pad.numButtons > 7) {
        throttle = std::max(throttle, WithoutDeadZone(pad.analogButton[7]));
        brake = std::max(brake, WithoutDeadZone(pad.analogButton[6]));
        if (pad.digitalButton[1] || pad.digitalButton[5]) handbrake = 1.0f;
      }
      const bool back = pad.numButtons > 8 && pad.digitalButton[8];
      // Only the change from released to held counts, so holding the button for many frames gives
      // one back.
      if (back && !padBack[i]) backQueued = true;
      padBack[i] = back;
    }
  }
  // Escape and gamepad presses since the last frame merge into a single back.
  if (backQueued) input.QueueBack();
  backQueued = false;
  input.SetDrive(steer, throttle, brake, handbrake);
  if (hasAccel) {
    // The sensor reports in the device's natural axes; turn them to the screen's.
    glm::vec2 screen{accel.x, accel.y};
    // At 90 degrees a reading of (0, -9.80665) becomes (9.80665, 0), a tilt of 1 to the right. The
    // case of -90 is there because window.orientation, the fallback, reports that turn as negative
    // where screen.orientation says 270.
    switch (haulway_screen_angle()) {
      case 90: screen = {-accel.y, accel.x}; break;
      case -90:
      case 270: screen = {accel.y, -accel.x}; break;
      case 180: screen = {-accel.x, -accel.y}; break;
      default: break;
    }
    input.tilt = glm::vec3(screen / kGravity, 0.0f);
    input.hasTilt = true;
    input.tiltFromMouse = false;
  } else {
    // As on the desktop: the mouse's place across the canvas stands in for the sensor.
    const glm::vec2 canvas = engine::CanvasFor(viewSize);
    // Maps the canvas's width to -1..1: on a canvas 1280 wide, x = 960 gives 0.5. With no mouse
    // seen yet the tilt is level.
    const float across = mouseSeen && canvas.x > 0.0f ? mouse.x / canvas.x * 2.0f - 1.0f : 0.0f;
    // The stored position may lie beyond a canvas that has narrowed since the last mouse event,
    // hence the clamp.
    input.tilt = glm::vec3(std::clamp(across, -1.0f, 1.0f), 0.0f, 0.0f);
    input.hasTilt = true;
    input.tiltFromMouse = true;
  }
}

// Comes last in a frame, once the events from PointerEvents() have been dispatched.
void BrowserInput::EndFrame() {
  pointers.EndFrame();
}

}  // namespace runtime::web
