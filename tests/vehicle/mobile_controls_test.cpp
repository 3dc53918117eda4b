// The on-screen and tilt controls on a real truck in a headless engine:
// which controls show in each mode, how touches, the wheel drag and the
// tilt map onto the driving axes, and the keyboard taking over from tilt.
#include <gtest/gtest.h>

#include <vector>

#include "drive_world.h"
#include "engine/ui_button.h"
#include "engine/ui_layout.h"
#include "engine/ui_rect.h"
#include "vehicle/mobile_controls.h"

namespace {

using vehicle::DriveInput;
using vehicle::MobileController;

// Steps a headless world one frame at a time with made-up input and checks what the truck's
// MobileControls puts out. The fixture's world is built with a flat ground and a stretched HUD,
// and its helpers choose a mode, place fingers at the centres of named controls and run the frame.
// The mode lives in the shared vehicle::Settings(), so a test sets it before it looks at anything.
// Pointers and tilt are replaced on every fixture frame, while key state set on w.e.input stays
// until the test clears it.
void GroundAndHud(engine::Engine& e) {
  drive::FlatGround(e);
  e.CreateObject("HUD").AddComponent<engine::UIRect>().stretch = true;
}

class Controls : public ::testing::Test {
 protected:
  // The member w is built before this body runs, so the engine already exists for this first
  // frame.
  Controls() { Frame({}); }

  // The frame after the change lets the controls take up the new mode; it also lifts the fingers
  // and levels the tilt, but leaves the key state alone.
  void Mode(MobileController mode) {
    vehicle::Settings().mobileController = mode;
    Frame({});
  }
  // Touches aim at the laid-out rectangle, so they follow a control when its place changes. The
  // name must exist: the result of Find is dereferenced unchecked.
  glm::vec2 CentreOf(const char* name) const { return engine::LayoutRect(*w.e.Find(name)).Center(); }
  engine::Pointer Touch(glm::vec2 at, int id = 1) const { return engine::Pointer{id, at, false, false}; }
  // Whatever is not passed is gone for this frame: Frame({}) lifts all fingers and levels the
  // tilt. A held touch therefore has to be passed again each time.
  void Frame(std::vector<engine::Pointer> pointers, float tiltX = 0.0f) {
    w.e.input.pointers = std::move(pointers);
    w.e.input.tilt = {tiltX, 0.0f, 0.0f};
    w.e.Frame(drive::kFrame);
  }
  // What the on-screen controls give by themselves; the vehicle's PlayerInput() is where the
  // keyboard can replace it.
  const DriveInput& Out() const { return w.truck->GetComponent<vehicle::MobileControls>()->Output(); }
  bool Shown(const char* name) const { return w.e.Find(name)->ActiveInHierarchy(); }

  drive::DriveWorld w{GroundAndHud};
};

TEST_F(Controls, OnlyTheCurrentModesControlsShow) {
  struct Case {
    MobileController mode;
    bool wheel, touch, tilt;
  } cases[] = {{MobileController::SteeringWheel, true, false, false},
               {MobileController::TouchScreen, false, true, false},
               {MobileController::Gyro, false, false, true},
               {MobileController::Joystick, false, false, false}};
  // One world goes through all the modes, so each change must also hide what the mode before it
  // showed.
  for (const Case& c : cases) {
    Mode(c.mode);
    EXPECT_EQ(Shown("SteeringWheelControls"), c.wheel);
    EXPECT_EQ(Shown("TouchControls"), c.touch);
    EXPECT_EQ(Shown("TiltControls"), c.tilt);
  }
}

TEST_F(Controls, TouchButtonsPressTheAxesTheyNameAndFeedThePlayersTruck) {
  Mode(MobileController::TouchScreen);
  struct Case {
    std::vector<const char*> touched;
    DriveInput want;
  } cases[] = {
      {{}, {}},
      {{"SteerLeft"}, {-1, 0, 0, 0}},
      {{"SteerRight"}, {1, 0, 0, 0}},
      {{"TouchGas"}, {0, 1, 0, 0}},
      {{"TouchBrake"}, {0, 0, 1, 0}},
      {{"SteerLeft", "TouchGas"}, {-1, 1, 0, 0}},     // two fingers
      {{"SteerLeft", "SteerRight"}, {0, 0, 0, 0}},
      {{"HUD"}, {}},                                   // the middle of the screen
  };
  for (const Case& c : cases) {
    std::vector<engine::Pointer> fingers;
    // The id is the count before the push, so two fingers get 0 and 1 and stay distinct.
    for (const char* name : c.touched) fingers.push_back(Touch(CentreOf(name), static_cast<int>(fingers.size())));
    Frame(fingers);
    const std::string label = c.touched.empty() ? "nothing" : c.touched[0];
    EXPECT_EQ(Out().steer, c.want.steer) << label;
    EXPECT_EQ(Out().throttle, c.want.throttle) << label;
    EXPECT_EQ(Out().brake, c.want.brake) << label;
    // The same values must have reached the vehicle through mobileInput, not just the component's
    // output.
    EXPECT_EQ(w.vehicle->mobileInput->steer, c.want.steer) << label;
    EXPECT_EQ(w.vehicle->mobileInput->throttle, c.want.throttle) << label;
  }
  // A pointer still over the button but marked released must no longer press it.
  engine::Pointer lifted = Touch(CentreOf("SteerLeft"));
  lifted.released = true;
  Frame({lifted});
  EXPECT_EQ(Out().steer, 0.0f);
}

TEST_F(Controls, HoldingTheOnScreenGasDrivesTheTruck) {
  Mode(MobileController::TouchScreen);
  for (int i = 0; i < 180; ++i) Frame({Touch(CentreOf("TouchGas"))});
  EXPECT_GT(w.vehicle->ForwardSpeed(), 10.0f);
}

TEST_F(Controls, TheWheelTurnsWithTheFingerUpToFullLockAndComesBackWhenLetGo) {
  Mode(MobileController::SteeringWheel);
  const glm::vec2 c = CentreOf("SteeringWheel");
  const float r = 90.0f;
  // Screen y grows downward, hence the minus on the cosine: 0 degrees is straight above the centre
  // and 90 is to its right.
  const auto at = [&](float degrees) {  // clockwise from the top, on screen
    const float a = glm::radians(degrees);
    return c + r * glm::vec2(std::sin(a), -std::cos(a));
  };
  // Half a turn is full lock, so 45 degrees gives 45 / 180 = 0.25. At 260 the wheel stops at 180;
  // going back to 120 then takes 140 off that stop, leaving 40 / 180 = 0.22 and not 120 / 180.
  struct Step {
    float fingerAt, wantSteer;
  } drag[] = {{0.0f, 0.0f}, {45.0f, 0.25f}, {90.0f, 0.5f}, {180.0f, 1.0f}, {260.0f, 1.0f}, {120.0f, 1.0f - 140.0f / 180.0f}};
  // All the steps are one drag without a lift, so each result depends on the steps before it and
  // their order matters.
  for (const Step& s : drag) {
    // The finger moves there in small steps, as a drag does.
    for (int i = 0; i < 4; ++i) Frame({Touch(at(s.fingerAt))});
    EXPECT_NEAR(Out().steer, s.wantSteer, 0.02f) << s.fingerAt;
  }
  EXPECT_NEAR(Out().steer, 1.0f - 140.0f / 180.0f, 0.02f);
  // The marker on the rim shows the turn.
  const auto* marker = w.e.Find("WheelMarker")->GetComponent<engine::UIRect>();
  // With x first, atan2 measures clockwise from the top. The offset's y grows upward, unlike the
  // touch points above. The expected 40 degrees is the 180 of full lock less the 140 turned back.
  const float shown = glm::degrees(std::atan2(marker->offset.x, marker->offset.y));
  EXPECT_NEAR(shown, 40.0f, 1.0f);

  // The wheel springs back over several frames: it is still turned one frame after the lift, but
  // must land on exactly zero within the next 30.
  Frame({});
  EXPECT_GT(Out().steer, 0.0f);
  for (int i = 0; i < 30; ++i) Frame({});
  EXPECT_EQ(Out().steer, 0.0f);

  Frame({Touch(CentreOf("WheelGasPedal"), 2)});
  EXPECT_EQ(Out().throttle, 1.0f);
  EXPECT_EQ(Out().steer, 0.0f);  // the pedal finger is not on the wheel
}

// Steering by keys (or a controller) turns the ring too, without the ring
// steering the truck a second time.
TEST_F(Controls, TheWheelShowsTheKeyboardsSteeringWhileNoFingerHoldsIt) {
  Mode(MobileController::SteeringWheel);
  const auto* marker = w.e.Find("WheelMarker")->GetComponent<engine::UIRect>();
  const auto shown = [&] { return glm::degrees(std::atan2(marker->offset.x, marker->offset.y)); };
  for (const float steer : {0.5f, -0.25f, 0.0f}) {  // a quarter turn right, an eighth left, centred
    SCOPED_TRACE(steer);
    w.e.input.steer = steer;
    Frame({});
    // The expected angle scales with wheelLockAngle: with a lock of 180, steer 0.5 puts the marker
    // at 90 degrees.
    EXPECT_NEAR(shown(), steer * w.truck->GetComponent<vehicle::MobileControls>()->wheelLockAngle, 0.5f);
    EXPECT_EQ(Out().steer, 0.0f);
  }
}

TEST_F(Controls, TiltSteersOnlyOutsideTheDeadZone) {
  Mode(MobileController::Gyro);
  // The values fit a line from 0 at a tilt of 0.08 to 1 at 0.4: (0.24 - 0.08) / 0.32 = 0.5.
  // Steering thus grows from the edge of the dead zone without a jump, and -0.9 is held at -1.
  struct Case {
    float tilt, want;
  } cases[] = {{0.0f, 0.0f}, {0.05f, 0.0f}, {-0.079f, 0.0f}, {0.24f, 0.5f}, {-0.24f, -0.5f}, {0.4f, 1.0f}, {-0.9f, -1.0f}};
  for (const Case& c : cases) {
    Frame({}, c.tilt);
    EXPECT_NEAR(Out().steer, c.want, 1e-4f) << c.tilt;
  }
  Frame({Touch(CentreOf("TiltBrakePedal"))}, 0.0f);
  EXPECT_EQ(Out().brake, 1.0f);
}

TEST_F(Controls, AMouseStandingInForTiltSteersNothingWhileItPressesAPedal) {
  Mode(MobileController::Gyro);
  w.e.input.tiltFromMouse = true;
  // The mouse at the far right, as it is over the gas pedal: up, it tilts full right.
  Frame({}, 1.0f);
  EXPECT_EQ(Out().steer, 1.0f);
  engine::Pointer mouse{0, CentreOf("TiltGasPedal"), false, false};
  Frame({mouse}, 1.0f);
  EXPECT_EQ(Out().throttle, 1.0f);
  EXPECT_EQ(Out().steer, 0.0f);
  // Nor while it clicks a button at the right of the screen.
  auto& ok = w.e.CreateObject("OK", w.e.Find("HUD"));
  auto& place = ok.AddComponent<engine::UIRect>();
  place.anchor = {0.9f, 0.7f};
  place.size = {100.0f, 56.0f};
  ok.AddComponent<engine::UIButton>();
  // CentreOf runs before the frame does, so it works from the anchor and size just set. A tilt of
  // 0.8 would be full right if the click did not hold it back.
  Frame({engine::Pointer{0, CentreOf("OK"), false, false}}, 0.8f);
  EXPECT_EQ(Out().steer, 0.0f);
  Frame({}, 0.8f);
  EXPECT_EQ(Out().steer, 1.0f);  // let go, the mouse tilts again
  // A finger on the pedal is no mouse: a real tilt still steers.
  w.e.input.tiltFromMouse = false;
  Frame({Touch(CentreOf("TiltGasPedal"))}, 1.0f);
  EXPECT_EQ(Out().steer, 1.0f);
  w.e.input.tiltFromMouse = false;
}

TEST_F(Controls, ThePedalsLightWhileTheKeyboardPressesThem) {
  const auto lit = [&](const char* name) {
    // An exact match on the highlight colour: if the controls' lit colour changes, this must
    // change with it.
    return w.e.Find(name)->GetComponent<engine::UIRect>()->color == glm::vec4(0.95f, 0.62f, 0.1f, 0.9f);
  };
  struct Case {
    MobileController mode;
    const char *gas, *brake;
  } cases[] = {{MobileController::SteeringWheel, "WheelGasPedal", "WheelBrakePedal"},
               {MobileController::TouchScreen, "TouchGas", "TouchBrake"},
               {MobileController::Gyro, "TiltGasPedal", "TiltBrakePedal"}};
  for (const Case& c : cases) {
    Mode(c.mode);
    EXPECT_FALSE(lit(c.gas)) << c.gas;
    w.e.input.driveActive = true;
    w.e.input.throttle = 1.0f;
    Frame({});
    EXPECT_TRUE(lit(c.gas)) << c.gas;
    EXPECT_FALSE(lit(c.brake)) << c.brake;
    EXPECT_EQ(Out().throttle, 0.0f);  // lit only: the truck reads the keys itself
    w.e.input.throttle = 0.0f;
    // Half a press is enough to light the pedal.
    w.e.input.brake = 0.5f;
    Frame({});
    EXPECT_FALSE(lit(c.gas)) << c.gas;
    EXPECT_TRUE(lit(c.brake)) << c.brake;
    // Cleared before the next mode, whose gas pedal is first expected to be unlit.
    w.e.input.brake = 0.0f;
    w.e.input.driveActive = false;
    Frame({});
    EXPECT_FALSE(lit(c.brake)) << c.brake;
  }
  Mode(MobileController::TouchScreen);
  // The steering buttons light from the steer value even though driveActive is false here.
  w.e.input.steer = -1.0f;
  Frame({});
  EXPECT_TRUE(lit("SteerLeft"));
  EXPECT_FALSE(lit("SteerRight"));
  w.e.input.steer = 0.0f;
}

TEST_F(Controls, TheKeyboardTakesOverFromTiltWhileItIsUsed) {
  Mode(MobileController::Gyro);
  Frame({}, 0.4f);
  EXPECT_EQ(w.vehicle->PlayerInput().steer, 1.0f);
  // No frame is run from here on: PlayerInput() looks at the keys when it is called. Once
  // driveActive drops, the full steer from the earlier 0.4 tilt is back.
  w.e.input.driveActive = true;
  w.e.input.steer = -0.5f;
  w.e.input.throttle = 0.7f;
  EXPECT_EQ(w.vehicle->PlayerInput().steer, -0.5f);
  EXPECT_EQ(w.vehicle->PlayerInput().throttle, 0.7f);
  w.e.input.driveActive = false;
  w.e.input.steer = 0.0f;
  w.e.input.throttle = 0.0f;
  EXPECT_EQ(w.vehicle->PlayerInput().steer, 1.0f);
}

TEST(ControlsWithoutCanvas, SayWhyAndStillSteerByTilt) {
  // Capturing starts before the world is built, so a message logged during construction counts
  // too.
  engine::LogCapture log;
  // Built without GroundAndHud, so there is no HUD to hold the controls; tilt needs none and must
  // still reach PlayerInput().
  drive::DriveWorld w;
  vehicle::Settings().mobileController = MobileController::Gyro;
  w.e.input.tilt = {-0.4f, 0.0f, 0.0f};
  w.e.Frame(drive::kFrame);
  EXPECT_TRUE(log.Contains("no canvas for the on-screen controls"));
  EXPECT_EQ(w.vehicle->PlayerInput().steer, -1.0f);
}

}  // namespace
