/*
 * Turns the environment's choice of controller into a model on the game port and, for a device
 * path, feeds that model from a Linux input device. ConnectControllers checks the settings, builds
 * the model, opens the device and learns from its driver which of two event formats it speaks.
 * HostController then drains the waiting events into its own picture of stick, hat, cross and
 * buttons, and Update copies that picture to the model once per drain. Nothing here polls: input
 * reaches the model only when the host's loop calls Readable.
 */
#include "host/controllers/controllers.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/quote.h"
#include "host/device_access.h"
#include "pc/game_port.h"
#include "pc/machine.h"

namespace host {

namespace {

constexpr int32_t kFull = 32767;
constexpr int32_t kHalf = kFull / 2;

// Host button numbers: a joystick's buttons in their own order, a gamepad's with the
// south face button first, as the joystick API numbers them for a common pad.
int HostButton(uint16_t code) {
  // The result is 0 to 15, which fits buttons_, or -1 for a code missing from the table, such as
  // BTN_TL2, which Key then drops.
  if (code >= BTN_JOYSTICK && code < BTN_JOYSTICK + 16) return code - BTN_JOYSTICK;
  static constexpr uint16_t kPad[] = {BTN_SOUTH, BTN_EAST,   BTN_NORTH, BTN_WEST, BTN_TL,
                                      BTN_TR,    BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL};
  const uint16_t* end = kPad + sizeof kPad / sizeof kPad[0];
  const uint16_t* it = std::find(kPad, end, code);
  return it == end ? -1 : static_cast<int>(it - kPad);
}

// The first host button (a pad's A, a stick's trigger) selects, the second cancels, as
// on the menus' own keys Enter and Esc. The GamePad Pro selects with its button 7 and
// cancels with its button 4; the joystick cancels with button 1 and selects with 2.
constexpr int kSelectButton = 0;
constexpr int kCancelButton = 1;
// Indexed by host button, with pad numbers counted from 1. Each of 1 to 10 appears once, so no two
// host buttons write the same pad button in Update.
constexpr int kPadButtonOfHost[10] = {7, 4, 1, 2, 3, 5, 6, 8, 9, 10};

// With both set, negative wins: left and right held together read as left.
int Direction(bool negative, bool positive) { return negative ? -1 : positive ? 1 : 0; }
// Pushed more than half way, either way.
int Deflection(int32_t value) {
  bool negative = value < -kHalf;
  bool positive = value > kHalf;
  return Direction(negative, positive);
}

uint32_t StickReads(int32_t value, int direction) {
  using devices::AnalogJoystick;
  // A hat or cross has no middle positions, so it goes straight to the end of the travel.
  if (direction != 0) return direction < 0 ? AnalogJoystick::kMin : AnalogJoystick::kMax;
  int64_t travel = AnalogJoystick::kRest - AnalogJoystick::kMin;
  // The distance from rest to kMin scales both directions: -32767 gives kMin and 0 gives kRest.
  // The sum is signed because left and up are negative.
  return static_cast<uint32_t>(AnalogJoystick::kRest + int64_t{value} * travel / kFull);
}

}  // namespace

InputMap InputMap::Default() {
  InputMap map;
  map.axis_codes = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};
  for (uint16_t n = 0; n < 16; n++) map.button_codes.push_back(static_cast<uint16_t>(BTN_JOYSTICK + n));
  return map;
}

HostController::HostController(int fd, InputApi api, InputMap map, devices::AnalogJoystick* stick,
                               devices::GamepadPro* pad)
    : fd_(fd), api_(api), map_(std::move(map)), stick_(stick), pad_(pad) {
  int flags = fcntl(fd_, F_GETFL);
  // Readable reads until EAGAIN; on a blocking descriptor its last read would stall the whole poll
  // loop.
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  // evdev tells only of changes: start from where the axes stand.
  if (api_ == InputApi::kEvdev) {
    // An axis whose range the driver did not give keeps the default range and value 0, so
    // replaying it leaves it at rest.
    for (uint16_t code = 0; code < map_.ranges.size(); code++) Event(EV_ABS, code, map_.ranges[code].value);
    Update();
  }
}

HostController::~HostController() {
  if (fd_ >= 0) close(fd_);
}

bool HostController::Readable() {
  size_t record = api_ == InputApi::kJoystick ? sizeof(js_event) : sizeof(input_event);
  for (;;) {
    ssize_t n = read(fd_, buffer_.data() + have_, buffer_.size() - have_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Release();
      return false;
    }
    // A read may end inside a record. The loop below takes whole records only, and the remainder
    // moves to the front for the next read to complete.
    have_ += static_cast<size_t>(n);
    size_t used = 0;
    for (; have_ - used >= record; used += record) {
      if (api_ == InputApi::kJoystick) {
        js_event e;
        std::memcpy(&e, buffer_.data() + used, sizeof e);
        // The joystick API opens with synthetic events that carry this flag and tell the current
        // state; without the flag they are handled like real changes.
        uint8_t type = e.type & ~JS_EVENT_INIT;
        if (type == JS_EVENT_AXIS && e.number < map_.axis_codes.size()) {
          // A 16-bit value can be -32768, one step beyond the scale, which StickReads would turn
          // into less than kMin.
          Axis(map_.axis_codes[e.number], std::max<int32_t>(e.value, -kFull));
        } else if (type == JS_EVENT_BUTTON && e.number < map_.button_codes.size()) {
          Key(map_.button_codes[e.number], e.value != 0);
        }
      } else {
        input_event e;
        std::memcpy(&e, buffer_.data() + used, sizeof e);
        Event(e.type, e.code, e.value);
      }
    }
    std::memmove(buffer_.data(), buffer_.data() + used, have_ - used);
    have_ -= used;
  }
  Update();
  return true;
}

void HostController::Event(uint16_t type, uint16_t code, int32_t value) {
  if (type == EV_KEY) {
    Key(code, value != 0);  // 2 is the key repeating: still down
  } else if (type == EV_ABS && code < map_.ranges.size()) {
    const InputMap::Range& range = map_.ranges[code];
    int64_t span = int64_t{range.max} - range.min;
    // A range without width has no scale and would divide by zero below.
    if (span <= 0) return;
    int64_t v = std::clamp<int64_t>(value, range.min, range.max);
    // Maps min to -32767 and max to 32767. On a 0 to 255 axis, 128 gives 128 * 65534 / 255 - 32767
    // = 128, close to the centre.
    Axis(code, static_cast<int32_t>((v - range.min) * 2 * kFull / span - kFull));
  }
}

void HostController::Axis(uint16_t code, int32_t value) {
  switch (code) {
    case ABS_X: stick_x_ = value; break;
    case ABS_Y: stick_y_ = value; break;
    case ABS_HAT0X: hat_x_ = Deflection(value); break;
    case ABS_HAT0Y: hat_y_ = Deflection(value); break;
    default: break;
  }
}

void HostController::Key(uint16_t code, bool down) {
  switch (code) {
    case BTN_DPAD_UP: dpad_up_ = down; return;
    case BTN_DPAD_DOWN: dpad_down_ = down; return;
    case BTN_DPAD_LEFT: dpad_left_ = down; return;
    case BTN_DPAD_RIGHT: dpad_right_ = down; return;
    default: break;
  }
  int n = HostButton(code);
  if (n >= 0) buttons_[static_cast<size_t>(n)] = down;
}

void HostController::Release() {
  stick_x_ = stick_y_ = 0;
  hat_x_ = hat_y_ = 0;
  dpad_up_ = dpad_down_ = dpad_left_ = dpad_right_ = false;
  buttons_ = {};
  // Without this the model would keep the last direction or button held after the device has gone.
  Update();
}

void HostController::Update() {
  // The hat or the pad's cross wins over the stick.
  int dx = hat_x_ != 0 ? hat_x_ : Direction(dpad_left_, dpad_right_);
  int dy = hat_y_ != 0 ? hat_y_ : Direction(dpad_up_, dpad_down_);
  if (stick_) {
    stick_->SetAxes(StickReads(stick_x_, dx), StickReads(stick_y_, dy));
    stick_->SetButton(1, buttons_[kCancelButton]);
    stick_->SetButton(2, buttons_[kSelectButton]);
  }
  if (pad_) {
    devices::PadState& state = pad_->state();
    // The pad has only on and off directions, so the stick counts here once it passes half way,
    // and only on an axis that hat and cross leave free.
    if (dx == 0) dx = Deflection(stick_x_);
    if (dy == 0) dy = Deflection(stick_y_);
    state.left = dx < 0;
    state.right = dx > 0;
    state.up = dy < 0;
    state.down = dy > 0;
    for (size_t host = 0; host < 10; host++)
      state.buttons[static_cast<size_t>(kPadButtonOfHost[host] - 1)] = buttons_[host];
  }
}

namespace {

// What the device is and how its numbers map, from the driver; `error` when neither
// driver answers.
bool AskDriver(int fd, InputApi* api, InputMap* map, std::string* error) {
  *map = InputMap::Default();
  int version = 0;
  // Only evdev answers this request, so success settles the format; a joystick node fails it and
  // is asked in its own API below.
  if (ioctl(fd, EVIOCGVERSION, &version) == 0) {
    *api = InputApi::kEvdev;
    for (uint16_t code = 0; code < map->ranges.size(); code++) {
      input_absinfo info{};
      if (ioctl(fd, EVIOCGABS(code), &info) == 0) map->ranges[code] = {info.minimum, info.maximum, info.value};
    }
    return true;
  }
  uint32_t js_version = 0;
  if (ioctl(fd, JSIOCGVERSION, &js_version) != 0) {
    *error = "not a joystick or input event device";
    return false;
  }
  *api = InputApi::kJoystick;
  uint8_t axes = 0, buttons = 0;
  uint8_t axis_map[ABS_CNT] = {};
  uint16_t button_map[KEY_MAX - BTN_MISC + 1] = {};
  // The map request may return a byte count, hence >= 0. If either request fails, the default
  // mapping stays.
  if (ioctl(fd, JSIOCGAXES, &axes) == 0 && ioctl(fd, JSIOCGAXMAP, axis_map) >= 0) {
    map->axis_codes.assign(axis_map, axis_map + axes);
  }
  if (ioctl(fd, JSIOCGBUTTONS, &buttons) == 0 && ioctl(fd, JSIOCGBTNMAP, button_map) >= 0) {
    map->button_codes.assign(button_map, button_map + buttons);
  }
  return true;
}

std::string Refusal(const char* name, const std::string& value, const std::string& reason) {
  return std::string(name) + "=" + QuotedIfNeeded(value) + ": " + reason;
}

}  // namespace

std::string ConnectControllers(pc::Machine& machine, Controllers& out, const Environment& env) {
  static constexpr const char* kJoystick = "QUIVELAN_JOYSTICK";
  static constexpr const char* kGamepad = "QUIVELAN_GAMEPAD";
  auto value_of = [&](const char* name) {
    const char* v = env(name);
    return std::string(v && *v ? v : "none");
  };
  std::string joystick = value_of(kJoystick);
  std::string gamepad = value_of(kGamepad);
  for (const auto& [name, v] : {std::pair{kJoystick, joystick}, std::pair{kGamepad, gamepad}}) {
    // v is never empty, since value_of turns an unset or empty variable into "none", so v[0]
    // exists.
    if (v != "none" && v != "sim" && v[0] != '/') return Refusal(name, v, "not none, sim or a device path");
  }
  if (joystick != "none" && gamepad != "none") {
    return std::string(kJoystick) + "=" + QuotedIfNeeded(joystick) + " and " + kGamepad + "=" +
           QuotedIfNeeded(gamepad) + ": the game port takes one controller";
  }
  bool is_pad = gamepad != "none";
  const char* name = is_pad ? kGamepad : kJoystick;
  const std::string& value = is_pad ? gamepad : joystick;
  if (value == "none") return "";

  Controllers built;
  pc::GamePortDevice* device;
  if (is_pad) {
    built.gamepad = std::make_unique<devices::GamepadPro>(machine);
    device = built.gamepad.get();
  } else {
    built.joystick = std::make_unique<devices::AnalogJoystick>();
    device = built.joystick.get();
  }
  if (value != "sim") {
    int fd = open(value.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Refusal(name, value, errno == EACCES ? AccessAdvice(value, false) : std::strerror(errno));
    InputApi api;
    InputMap map;
    std::string error;
    if (!AskDriver(fd, &api, &map, &error)) {
      close(fd);
      return Refusal(name, value, error);
    }
    // From here the HostController owns fd and closes it. One of the two model pointers is null,
    // and Update skips that one.
    built.input = std::make_unique<HostController>(fd, api, std::move(map), built.joystick.get(), built.gamepad.get());
  }
  // Plugging comes after every step that can fail, so an error return leaves the port and `out`
  // untouched.
  machine.game_port().Plug(device);
  // Moving the owners does not move the models, so the pointer given to the port stays valid.
  out = std::move(built);
  return "";
}

std::string ConnectControllers(pc::Machine& machine, Controllers& out) {
  return ConnectControllers(machine, out, ProcessEnvironment());
}

}  // namespace host
