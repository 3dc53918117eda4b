// MobileControls: building the controls, hit tests and the wheel drag.
#include "vehicle/mobile_controls.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui_button.h"
#include "engine/ui_layout.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "vehicle/vehicle_scene_manager.h"
#include "vehicle/vehicle_settings.h"

namespace vehicle {
namespace {

constexpr glm::vec4 kButton{0.08f, 0.09f, 0.11f, 0.55f};
constexpr glm::vec4 kGas{0.12f, 0.42f, 0.18f, 0.65f};
constexpr glm::vec4 kBrake{0.55f, 0.12f, 0.1f, 0.65f};
// Also the colour of the wheel's top marker, which therefore looks lit at rest.
constexpr glm::vec4 kPressed{0.95f, 0.62f, 0.1f, 0.9f};
constexpr glm::vec4 kRim{0.92f, 0.92f, 0.9f, 0.8f};
constexpr glm::vec4 kRimEdge{0.05f, 0.06f, 0.08f, 0.7f};
constexpr glm::vec4 kHub{0.08f, 0.09f, 0.11f, 0.75f};

// A full-size parent for one mode's controls, so that switching this single object shows or hides
// them all.
engine::GameObject& Layer(engine::Engine& e, const char* name, engine::GameObject& parent) {
  auto& o = e.CreateObject(name, &parent);
  o.AddComponent<engine::UIRect>().stretch = true;
  return o;
}

// With the pivot on the anchor, a negative x offset moves a right-hand control inwards: a gas
// pedal at -40 and 110 wide covers 40 to 150 from the right edge, and the brake at -170 starts 20
// beyond it.
engine::UIRect& Rect(engine::GameObject& o, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, glm::vec4 color) {
  auto& r = o.AddComponent<engine::UIRect>();
  r.anchor = anchor;
  r.pivot = anchor;  // corners hang from the matching corner of the screen
  r.offset = offset;
  r.size = size;
  r.color = color;
  return r;
}

// Degrees clockwise from straight up, on the y-down screen.
float ScreenAngle(glm::vec2 from, glm::vec2 to) {
  // Swapping the usual atan2 arguments puts zero at the top: a point to the right gives 90, one
  // straight below gives 180.
  const glm::vec2 d = to - from;
  return glm::degrees(std::atan2(d.x, -d.y));
}

// A released pointer counts as gone even while it is still listed, so a lifted finger lets go in
// that same frame.
const engine::Pointer* FindPointer(const std::vector<engine::Pointer>& pointers, int id) {
  for (const engine::Pointer& p : pointers)
    if (p.id == id && !p.released) return &p;
  return nullptr;
}

}  // namespace

void MobileControls::Started() {
  engine::GameObject* parent = canvas ? canvas : engine().Find(canvasName);
  // Without a canvas `built` stays false. Update still runs, but skips whatever needs the UI
  // objects.
  if (!parent) {
    engine::LogError("vehicle", canvasName, "no canvas for the on-screen controls; only tilt and keys steer");
    return;
  }
  Build(*parent);
  ShowMode();
}

void MobileControls::Build(engine::GameObject& parent) {
  engine::Engine& e = engine();
  Ui& u = *ui;
  const auto control = [&](engine::GameObject& layer, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                           glm::vec2 size, glm::vec4 color, const char* label) {
    auto& o = e.CreateObject(name, &layer);
    // The colour is kept as `idle` too, because pedal() overwrites the rect's colour and needs it
    // to put the control back.
    Control c{&o, &Rect(o, anchor, offset, size, color), color};
    if (label) {
      auto& text = e.CreateObject(name + "Label", &o);
      text.AddComponent<engine::UIRect>().stretch = true;
      auto& t = text.AddComponent<engine::UIText>();
      t.text = label;
      t.fontSize = 26.0f;
    }
    return c;
  };
  const glm::vec2 bottomLeft{0.0f, 0.0f}, bottomRight{1.0f, 0.0f};

  u.wheelControls = &Layer(e, "SteeringWheelControls", parent);
  // The wheel's own rect is fully transparent: it is the area that takes the touch and the parent
  // of the visible parts.
  u.wheel = control(*u.wheelControls, "SteeringWheel", bottomLeft, {40, 30}, {240, 240}, {0, 0, 0, 0}, nullptr);
  // The wheel is drawn as a ring of dots, three spokes and a marker on top;
  // turning it moves them round, as plain rectangles cannot rotate.
  const auto part = [&](const std::string& name, float angle, float radius, float side, glm::vec4 color) {
    auto& o = e.CreateObject(name, u.wheel.object);
    auto& r = o.AddComponent<engine::UIRect>();
    r.size = {side, side};
    r.color = color;
    // No offset is set here; TurnWheel places the parts on its first run, while `partsPlaced` is
    // still false.
    u.wheelParts.push_back(WheelPart{&r, angle, radius});
  };
  part("WheelHub", 0.0f, 0.0f, 56.0f, kHub);
  // A dark edge round each light dot, so the ring stands out on snow as on grass.
  for (int i = 0; i < 20; ++i) part(fmt::format("WheelRimEdge{}", i), static_cast<float>(i) * 18.0f, 108.0f, 24.0f, kRimEdge);
  // Twenty dots 18 degrees apart close the circle.
  for (int i = 0; i < 20; ++i) part(fmt::format("WheelRim{}", i), static_cast<float>(i) * 18.0f, 108.0f, 18.0f, kRim);
  // The dots sit at 48, 68 and 88 from the centre, between the hub's edge at 28 and the ring. No
  // spoke points up, where the marker stands.
  for (float spoke : {90.0f, 180.0f, 270.0f})
    for (int i = 1; i <= 3; ++i) part(fmt::format("WheelSpoke{}", i), spoke, 28.0f + 20.0f * static_cast<float>(i), 12.0f, kRim);
  part("WheelMarker", 0.0f, 108.0f, 28.0f, kPressed);
  u.wheelBrake = control(*u.wheelControls, "WheelBrakePedal", bottomRight, {-170, 40}, {110, 150}, kBrake, "BRAKE");
  u.wheelGas = control(*u.wheelControls, "WheelGasPedal", bottomRight, {-40, 40}, {110, 190}, kGas, "GAS");

  u.touchControls = &Layer(e, "TouchControls", parent);
  u.left = control(*u.touchControls, "SteerLeft", bottomLeft, {40, 40}, {140, 140}, kButton, "<");
  u.right = control(*u.touchControls, "SteerRight", bottomLeft, {200, 40}, {140, 140}, kButton, ">");
  u.touchBrake = control(*u.touchControls, "TouchBrake", bottomRight, {-200, 40}, {140, 140}, kBrake, "BRAKE");
  u.touchGas = control(*u.touchControls, "TouchGas", bottomRight, {-40, 40}, {140, 180}, kGas, "GAS");

  u.tiltControls = &Layer(e, "TiltControls", parent);
  u.tiltBrake = control(*u.tiltControls, "TiltBrakePedal", bottomRight, {-170, 40}, {110, 150}, kBrake, "BRAKE");
  u.tiltGas = control(*u.tiltControls, "TiltGasPedal", bottomRight, {-40, 40}, {110, 190}, kGas, "GAS");
  // Set last: ShowMode and Update use the pointers above without null checks once this is true.
  u.built = true;
}

// Runs every frame, so a change of the setting takes effect at once; SetActive is called only on a
// real change. Joystick mode matches none of the three and hides them all.
void MobileControls::ShowMode() {
  Ui& u = *ui;
  if (!u.built) return;
  const MobileController mode = Settings().mobileController;
  const auto show = [](engine::GameObject* o, bool on) {
    if (o->ActiveSelf() != on) o->SetActive(on);
  };
  show(u.wheelControls, mode == MobileController::SteeringWheel);
  show(u.touchControls, mode == MobileController::TouchScreen);
  show(u.tiltControls, mode == MobileController::Gyro);
}

// Any unreleased pointer inside the rect counts, wherever it first touched, so a finger may slide
// from one pedal to the other and several controls can be held together.
[[gnu::hot]] bool MobileControls::Held(const Control& c) const {
  if (engine().input.pointers.empty() || !c.object || !c.object->ActiveInHierarchy()) return false;
  const engine::ScreenRect rect = engine::LayoutRect(*c.object);
  for (const engine::Pointer& p : engine().input.pointers)
    if (!p.released && rect.Contains(p.position)) return true;
  return false;
}

// Turns the wheel by the change in the finger's angle since the last frame, not to the angle
// itself, so grabbing the rim anywhere causes no jump. Returns the steering from -1 to 1.
float MobileControls::TurnWheel(float deltaTime) {
  Ui& u = *ui;
  const auto& pointers = engine().input.pointers;
  // Laid out only while something touches the screen.
  const engine::ScreenRect rect = pointers.empty() ? engine::ScreenRect{} : engine::LayoutRect(*u.wheel.object);
  const glm::vec2 centre = rect.Center();
  const engine::Pointer* finger = u.wheelPointer >= 0 ? FindPointer(pointers, u.wheelPointer) : nullptr;
  if (!finger) {
    // The old finger is gone, so one already resting on the wheel may take over in this same
    // frame, starting from its own angle.
    u.wheelPointer = -1;
    for (const engine::Pointer& p : pointers)
      if (!p.released && rect.Contains(p.position)) {
        finger = &p;
        u.wheelPointer = p.id;
        u.grabAngle = ScreenAngle(centre, p.position);
        break;
      }
  }
  if (finger) {
    // Near the hub the angle jumps about, so the wheel only turns from further out.
    if (glm::length(finger->position - centre) > rect.Size().x * 0.08f) {
      const float angle = ScreenAngle(centre, finger->position);
      // The shortest way round, across the seam at the bottom: from 170 to -170 the difference is
      // -340, plus 540 is 200, less 180 is a turn of 20. Adding 540 keeps fmod's argument
      // positive, as its result takes the sign of that argument.
      const float delta = std::fmod(angle - u.grabAngle + 540.0f, 360.0f) - 180.0f;
      u.wheelAngle = std::clamp(u.wheelAngle + delta, -wheelLockAngle, wheelLockAngle);
      // Moves on even when the clamp held the wheel at its lock, so turning back takes effect at
      // once instead of first unwinding the excess.
      u.grabAngle = angle;
    }
  } else {
    const float back = wheelReturnSpeed * deltaTime;
    // The step is limited to the angle that is left, so the wheel stops at exactly 0: at 400
    // degrees a second a 1/60 s frame allows 6.7, but a wheel at 3 moves only 3.
    u.wheelAngle -= std::clamp(u.wheelAngle, -back, back);
  }
  // The ring shows the steering the truck is given: the finger's, or the
  // keyboard's or a controller's while no finger holds the wheel.
  const float keys = std::clamp(engine().input.steer, -1.0f, 1.0f);
  // For display only: the value returned below comes from `wheelAngle`, so keys are not fed to the
  // truck a second time from here.
  const float shownAngle = finger || keys == 0.0f ? u.wheelAngle : keys * wheelLockAngle;
  // The parts are moved only when the shown angle differs, which leaves a resting wheel without
  // work.
  if (!u.partsPlaced || u.placedAngle != shownAngle) {
    for (const WheelPart& part : u.wheelParts) {
      const float a = glm::radians(part.angle + shownAngle);
      part.rect->offset = part.radius * glm::vec2(std::sin(a), std::cos(a));  // UI offsets count upwards
    }
    u.partsPlaced = true;
    u.placedAngle = shownAngle;
  }
  return wheelLockAngle > 0.0f ? u.wheelAngle / wheelLockAngle : 0.0f;
}

bool MobileControls::MouseOnControl() const {
  const engine::Pointer* mouse = FindPointer(engine().input.pointers, 0);
  if (!mouse || mouse->released) return false;
  const Ui& u = ui.value;
  // Only the tilt pedals are checked by name, because TiltSteer is the sole caller and runs in
  // gyro mode.
  for (const Control* c : {&u.tiltGas, &u.tiltBrake})
    if (c->object && c->object->ActiveInHierarchy() && engine::LayoutRect(*c->object).Contains(mouse->position)) return true;
  // Any other button on screen (the message box's OK, the refill button) is a control too.
  for (const engine::UIButton* button : engine().Enlisted<engine::UIButton>())
    if (button->IsActiveAndEnabled() && engine::LayoutRect(button->gameObject()).Contains(mouse->position)) return true;
  return false;
}

float MobileControls::TiltSteer() const {
  // A mouse that presses a pedal is busy pressing it: it tilts nothing meanwhile.
  if (engine().input.tiltFromMouse && MouseOnControl()) return 0.0f;
  const float x = engine().input.tilt.x;
  // Measured from the edge of the dead zone, so steering grows from 0 there without a jump. With
  // the defaults a tilt of -0.24 is 0.16 beyond, out of a range of 0.32, and steers -0.5. The
  // lower bound on the divisor covers a full lock set at or below the dead zone.
  const float beyond = std::abs(x) - tiltDeadZone;
  if (beyond <= 0.0f) return 0.0f;
  return std::copysign(std::clamp(beyond / std::max(tiltFullLock - tiltDeadZone, 1e-3f), 0.0f, 1.0f), x);
}

[[gnu::hot]] void MobileControls::Update(float deltaTime) {
  Ui& u = *ui;
  // Comes before the controls are read, since Held ignores inactive objects and must see this
  // frame's mode.
  ShowMode();
  DriveInput out;
  // A control lights while it is pressed on screen, and while the keyboard
  // or a controller asks the same of the truck, so the player sees what it is told.
  const engine::Input& keys = engine().input;
  // Keys change only the colour; the returned value counts the screen press alone.
  const auto pedal = [&](const Control& c, bool byKeys) {
    const bool down = Held(c);
    if (c.rect) c.rect->color = down || byKeys ? kPressed : c.idle;
    return down ? 1.0f : 0.0f;
  };
  const bool gasKey = keys.throttle > 0.0f, brakeKey = keys.brake > 0.0f;
  switch (Settings().mobileController) {
    case MobileController::SteeringWheel:
      if (u.built) {
        out.steer = TurnWheel(deltaTime);
        out.throttle = pedal(u.wheelGas, gasKey);
        out.brake = pedal(u.wheelBrake, brakeKey);
      }
      break;
    case MobileController::TouchScreen:
      if (u.built) {
        // Both calls always run, so both buttons light when pressed together and their steering
        // cancels to 0.
        out.steer = pedal(u.right, keys.steer > 0.0f) - pedal(u.left, keys.steer < 0.0f);
        out.throttle = pedal(u.touchGas, gasKey);
        out.brake = pedal(u.touchBrake, brakeKey);
      }
      break;
    case MobileController::Gyro:
      // Outside the `built` check, so tilt steers even when no canvas was found.
      out.steer = TiltSteer();
      if (u.built) {
        out.throttle = pedal(u.tiltGas, gasKey);
        out.brake = pedal(u.tiltBrake, brakeKey);
      }
      break;
    case MobileController::Joystick:
      break;
  }
  // Forget the finger outside wheel mode, or a return to it could resume the drag from an outdated
  // `grabAngle`.
  if (Settings().mobileController != MobileController::SteeringWheel) u.wheelPointer = -1;
  u.output = out;
  // Fed every frame, even when nothing is pressed, so that letting go reaches the truck.
  Feed(out);
}

void MobileControls::Feed(const DriveInput& input) const {
  if (VehicleSceneManager::instance && VehicleSceneManager::instance->activePlayerVehicle)
    VehicleSceneManager::instance->activePlayerVehicle->mobileInput = input;
}

// Update no longer runs after this, so a last neutral input is fed; otherwise the truck would keep
// the pedal or steering it was given last. The next Update shows the layer again through ShowMode.
void MobileControls::Disabled() {
  Ui& u = *ui;
  for (engine::GameObject* layer : {u.wheelControls, u.touchControls, u.tiltControls})
    if (layer && !layer->IsDestroyed()) layer->SetActive(false);
  u.output = DriveInput{};
  u.wheelPointer = -1;
  Feed(u.output);
}

// The layers hang under the canvas, not under this object, so they have to be removed here.
// Resetting the whole Ui then drops the pointers to them and their children, and clears `built`.
void MobileControls::Destroyed() {
  Ui& u = *ui;
  for (engine::GameObject* layer : {u.wheelControls, u.touchControls, u.tiltControls})
    if (layer) engine().DestroyImmediate(*layer);
  u = Ui{};
}

}  // namespace vehicle
