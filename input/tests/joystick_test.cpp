// Joysticks through SDL2's joystick API, with a virtual joystick standing in for a device.
#include <SDL.h>
#include <gtest/gtest.h>

#include "input/devices.h"
#include "input/input.h"

namespace input {
namespace {

// Gives each test one virtual joystick with 3 axes, 5 buttons and 1 hat. It is attached before
// build_devices, whose scan would otherwise miss it.
class Joystick : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 5, 1);
    ASSERT_GE(index_, 0) << SDL_GetError();
    build_devices();
    // The tests read joystick 0, so a second, real device would make that index ambiguous.
    ASSERT_EQ(devices().joysticks.size(), 1u);
    handle_ = devices().joystick_handles[0].get();
  }
  void TearDown() override {
    // The tables go first, so that the handle is closed before its device is detached and SDL
    // quits.
    destroy_devices();
    SDL_JoystickDetachVirtual(index_);
    SDL_Quit();
  }
  static std::pair<float, float> read(const char* control, int which) {
    // No reading here can be -9, so a failed query also shows in the caller's comparison.
    float value = -9, change = -9;
    EXPECT_TRUE(control_value("joystick", 0, control, which, value, change));
    return {value, change};
  }
  int index_ = -1;
  SDL_Joystick* handle_ = nullptr;
};

TEST_F(Joystick, TheTableHasTheReportedControls) {
  const Device& d = devices().joysticks[0];
  EXPECT_EQ(d.axes.size(), 3u);
  EXPECT_EQ(d.buttons.size(), 5u);
  EXPECT_EQ(d.hats.size(), 2u);  // two entries per hat
  EXPECT_TRUE(d.wheels.empty());
}

TEST_F(Joystick, AxesHaveADeadZoneAndSnapToTheEnds) {
  const std::pair<Sint16, float> cases[] = {
      {0, 0.0f}, {8000, 0.0f}, {-8000, 0.0f}, {16384, 0.5f}, {-16384, -0.5f}, {32767, 1.0f}, {-32768, -1.0f},
  };
  // The cases run in order on one axis, so each change is against the case before: from 16384 to
  // -16384 it is -0.5 - 0.5 = -1.
  float previous = 0;
  for (auto [raw, reading] : cases) {
    SDL_JoystickSetVirtualAxis(handle_, 1, raw);
    // A virtual setting reaches SDL's readable state at the update, so the update must come before
    // the poll.
    SDL_JoystickUpdate();
    poll_devices();
    auto [value, change] = read("axis", 1);
    EXPECT_FLOAT_EQ(value, reading) << raw;
    EXPECT_FLOAT_EQ(change, reading - previous) << raw;
    previous = reading;
  }
}

TEST_F(Joystick, HatsReadTheirHorizontalDirectionAndMinusOne) {
  const std::pair<Uint8, float> cases[] = {
      {SDL_HAT_RIGHT, 1}, {SDL_HAT_RIGHTUP, 1}, {SDL_HAT_LEFTDOWN, -1}, {SDL_HAT_UP, 0}, {SDL_HAT_CENTERED, 0},
  };
  for (auto [hat, horizontal] : cases) {
    SDL_JoystickSetVirtualHat(handle_, 0, hat);
    SDL_JoystickUpdate();
    poll_devices();
    EXPECT_FLOAT_EQ(read("hat", 0).first, horizontal) << int(hat);
    EXPECT_FLOAT_EQ(read("hat", 1).first, -1.0f);
  }
}

TEST_F(Joystick, AButtonActionSetsTheValueAndTheLastInput) {
  SDL_JoyButtonEvent e{};
  e.type = SDL_JOYBUTTONDOWN;
  // joystick_action finds the device by instance id, while the record below holds the table index,
  // 0.
  e.which = SDL_JoystickInstanceID(handle_);
  e.button = 3;
  joystick_action(e);
  // The action writes the value alone, so change is still the initial 0.
  EXPECT_EQ(read("button", 3), (std::pair<float, float>{1.0f, 0.0f}));
  const LastInput& last = last_input();
  EXPECT_EQ(last.device, "joystick");
  EXPECT_EQ(last.device_index, 0);
  EXPECT_EQ(last.control, "button");
  EXPECT_EQ(last.control_index, 3);
  EXPECT_EQ(last.value, 1.0f);
  EXPECT_EQ(last.character, 0);
  SDL_JoystickSetVirtualButton(handle_, 3, SDL_PRESSED);
  SDL_JoystickUpdate();
  poll_devices();
  EXPECT_EQ(read("button", 3), (std::pair<float, float>{1.0f, 0.0f})) << "the action already set it";
  SDL_JoystickSetVirtualButton(handle_, 3, SDL_RELEASED);
  SDL_JoystickUpdate();
  poll_devices();
  // No action handled this release, so the poll itself sees the step: 0 - 1 = -1.
  EXPECT_EQ(read("button", 3), (std::pair<float, float>{0.0f, -1.0f}));
}

}  // namespace
}  // namespace input
