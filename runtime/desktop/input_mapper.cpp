// InputMapper.
#include "runtime/desktop/input_mapper.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/ui_layout.h"

namespace runtime {
namespace {

// Deflections below this share of full travel count as no input, so a stick resting slightly off
// centre doesn't steer.
constexpr float kStickDeadZone = 0.15f;

// SDL axes run from -32768 to 32767, so full left comes out a hair beyond -1; WithoutDeadZone caps
// it.
float Axis(SDL_GameController* c, SDL_GameControllerAxis axis) {
  return static_cast<float>(SDL_GameControllerGetAxis(c, axis)) / 32767.0f;
}

// A stick value with its dead zone taken out, still reaching 1 at the end of its travel.
float WithoutDeadZone(float v) {
  const float magnitude = std::abs(v);
  if (magnitude < kStickDeadZone) return 0.0f;
  // Rescaling the remaining travel avoids a jump at the edge of the dead zone: 0.575 gives (0.575
  // - 0.15) / 0.85 = 0.5, and copysign restores the direction.
  return std::copysign(std::min((magnitude - kStickDeadZone) / (1.0f - kStickDeadZone), 1.0f), v);
}

glm::vec2 ToReference(float x, float y, glm::vec2 windowSize) {
  // A window without area maps to the origin, which avoids dividing by zero.
  if (windowSize.x <= 0.0f || windowSize.y <= 0.0f) return glm::vec2(0.0f);
  return glm::vec2(x, y) / windowSize * engine::CanvasFor(windowSize);
}

}  // namespace

// Opens the first accelerometer found. If the sensor subsystem fails to start or has none, the
// pointer stays null and Fill takes the tilt from the mouse.
InputMapper::InputMapper() {
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
    for (int i = 0; i < SDL_NumSensors() && !accelerometer; ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer = SDL_SensorOpen(i);
  }
}

// The mapper owns these handles, so it must be destroyed before SDL shuts down.
InputMapper::~InputMapper() {
  for (SDL_GameController* c : controllers) SDL_GameControllerClose(c);
  if (accelerometer) SDL_SensorClose(accelerometer);
}

void InputMapper::Handle(const SDL_Event& e, glm::vec2 windowSize) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;  // touches come as fingers
      mouse = ToReference(static_cast<float>(e.button.x), static_cast<float>(e.button.y), windowSize);
      mouseSeen = true;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        pointers.Down(0, mouse);
      else
        pointers.Up(0, mouse);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse = ToReference(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), windowSize);
      mouseSeen = true;
      pointers.Move(0, mouse);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger ids start at 1 here, so a touch never shares the mouse's 0.
      const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0x3fffffff);
      // SDL gives finger positions as fractions of the window, so they scale straight to the
      // canvas without ToReference's division.
      const glm::vec2 at = glm::vec2(e.tfinger.x, e.tfinger.y) * engine::CanvasFor(windowSize);
      if (e.type == SDL_FINGERDOWN) pointers.Down(id, at);
      if (e.type == SDL_FINGERMOTION) pointers.Move(id, at);
      if (e.type == SDL_FINGERUP) pointers.Up(id, at);
      break;
    }
    case SDL_KEYDOWN:
      // Key repeats are skipped, so holding the key asks for back once. The flag waits for the
      // next Fill, and several presses before it count as one.
      if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) backQueued = true;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, as opening needs; in the removal event it is an instance
      // id, hence the different lookup there.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        controllers.push_back(c);
        engine::Log(std::string("controller connected: ") + SDL_GameControllerName(c));
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(controllers, [&](SDL_GameController* c) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
        SDL_GameControllerClose(c);
        return true;
      });
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) backQueued = true;
      break;
    default:
      break;
  }
}

glm::vec2 InputMapper::TiltFromSensor() const {
  float g[3] = {0.0f, 0.0f, 0.0f};
  // A failed read counts as level.
  if (SDL_SensorGetData(accelerometer, g, 3) != 0) return glm::vec2(0.0f);
  // The sensor reports in the device's natural (portrait) axes; turn them to the screen's.
  glm::vec2 screen{g[0], g[1]};
  switch (SDL_GetDisplayOrientation(0)) {
    case SDL_ORIENTATION_LANDSCAPE: screen = {-g[1], g[0]}; break;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: screen = {g[1], -g[0]}; break;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: screen = {-g[0], -g[1]}; break;
    default: break;
  }
  // Dividing by gravity turns m/s² into g: in landscape, a reading of (0, 4.903) becomes (-4.903,
  // 0) and then about (-0.5, 0).
  return screen / SDL_STANDARD_GRAVITY;
}

// Call after the frame's events have gone through Handle and before EndFrame, which clears the
// pointer events.
void InputMapper::Fill(engine::Input& input, glm::vec2 windowSize) {
  if (backQueued) input.QueueBack();
  backQueued = false;

  pointers.Fill(input);

  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  // Either key of a pair gives full deflection, and opposite steering keys held together cancel to
  // 0.
  const auto key = [&](SDL_Scancode a, SDL_Scancode b) { return keys[a] || keys[b] ? 1.0f : 0.0f; };
  float steer = key(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) - key(SDL_SCANCODE_LEFT, SDL_SCANCODE_A);
  float throttle = key(SDL_SCANCODE_UP, SDL_SCANCODE_W);
  float brake = key(SDL_SCANCODE_DOWN, SDL_SCANCODE_S);
  float handbrake = keys[SDL_SCANCODE_SPACE] ? 1.0f : 0.0f;
  for (SDL_GameController* c : controllers) {
    const float stick = WithoutDeadZone(Axis(c, SDL_CONTROLLER_AXIS_LEFTX));
    // The largest deflection among keyboard and sticks wins, whatever its sign; they are not
    // summed, so steer stays within -1 to 1.
    if (std::abs(stick) > std::abs(steer)) steer = stick;
    throttle = std::max(throttle, WithoutDeadZone(Axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    brake = std::max(brake, WithoutDeadZone(Axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B) ||
        SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER))
      handbrake = 1.0f;
  }
  input.SetDrive(steer, throttle, brake, handbrake);

  if (accelerometer) {
    const glm::vec2 t = TiltFromSensor();
    input.tilt = glm::vec3(t, 0.0f);
    input.hasTilt = true;
    input.tiltFromMouse = false;
  } else {
    // The desktop stand-in: the mouse's place across the window, -1 at the left edge to 1 at the right.
    const float across = windowSize.x > 0.0f && mouseSeen ? mouse.x / engine::CanvasFor(windowSize).x * 2.0f - 1.0f : 0.0f;
    // On a canvas 1280 wide, a mouse at x = 320 gives 320 / 1280 * 2 - 1 = -0.5. The clamp holds
    // positions past the window's edge to full tilt, and tilt is 0 until the mouse is first seen.
    input.tilt = glm::vec3(std::clamp(across, -1.0f, 1.0f), 0.0f, 0.0f);
    input.hasTilt = true;
    input.tiltFromMouse = true;
  }
}

void InputMapper::EndFrame() {
  pointers.EndFrame();
}

bool InputMapper::MousePosition(glm::vec2& out) const {
  // Written even when the result is false; `out` is then the origin, not a real position.
  out = mouse;
  return mouseSeen;
}

}  // namespace runtime
