/*
 * Connects the machine's two COM lines to what the wiring names: a simulated device, a serial
 * device or a TCP connection. Plug makes and attaches the devices and keeps each line's wiring,
 * from which Lost and NotDetectedAdvice later word their messages. Those two also look at the
 * devices themselves, so they belong before Unplug, which destroys them. The machine given to Plug
 * must outlive Unplug, which goes back to its UARTs.
 */
#include "host/lines/serial_lines.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/quote.h"
#include "host/lines/adapter_search.h"
#include "host/lines/builtin_devices.h"
#include "host/lines/stream_line.h"
#include "host/lines/tcp_line.h"
#include "host/lines/tty_line.h"

namespace host {

// Stops at the first line that fails. If the second fails, the first stays plugged in until
// Unplug.
bool SerialLines::Plug(const Wiring& wiring, PosixHost& host, pc::Machine& machine, std::string* error) {
  machine_ = &machine;
  for (int com = 0; com < 2; com++) {
    const LineWiring& line = wiring.com[com];
    wired_[com] = line;
    std::string reason;
    std::unique_ptr<pc::SerialDevice> device;
    HostInput* input = nullptr;
    switch (line.kind) {
      // Goes on to the next COM line, past the check below that takes a missing device for a
      // failure.
      case LineKind::kNone: continue;
      case LineKind::kBuiltin:
        device = MakeBuiltinSerialDevice(line.builtin, line.baud, wiring.car, machine, &reason);
        break;
      case LineKind::kDevice: {
        std::unique_ptr<TtyLine> tty = OpenDevice(
            wiring, com, [&host] { return host.StopAsked(); }, &reason);
        // Taken before the move: `device` then owns the object, and `input` still points at it for
        // the host to watch. A failed open leaves both null.
        input = tty.get();
        device = std::move(tty);
        break;
      }
      case LineKind::kTcp: {
        std::unique_ptr<TcpLine> tcp = TcpLine::Connect(line.host, line.port, &reason);
        input = tcp.get();
        device = std::move(tcp);
        break;
      }
    }
    if (!device) {
      *error = ComSetting(com, line) + ": " + reason;
      return false;
    }
    if (input) host.Watch(input);
    // The UART gets a bare pointer, so devices_ must own the device for as long as it is plugged
    // in.
    devices_[com] = std::move(device);
    machine.uart(com).Plug(devices_[com].get());
  }
  return true;
}

namespace {

// A device path that names nothing: the serial devices this computer has instead, or
// for an rfcomm device how a Bluetooth adapter gets there.
std::string MissingDevice(const std::string& variable, const std::string& path, const DeviceRoots& roots) {
  std::string reason = std::strerror(ENOENT);
  // "/dev/rfcomm0" gives "rfcomm0". Without a slash, rfind's npos plus 1 wraps to 0 and the whole
  // path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name.starts_with("rfcomm")) {
    reason += ": a Bluetooth adapter is there once paired and bound (sudo rfcomm bind " + QuotedIfNeeded(name) +
              " ADDRESS, the address bluetoothctl devices shows)";
  }
  std::vector<std::string> present;
  for (const std::string& device : SerialDevicesPresent(roots.dev, roots.sys))
    present.push_back(QuotedIfNeeded(device));
  if (present.empty())
    return reason + "; this computer has no serial device now (no ttyUSB, ttyACM, rfcomm, nor a ttyS with a UART): " +
           "is the adapter plugged in?";
  return reason + "; this computer has " + ListOf(present, "and") + " (" + variable +
         "=auto looks on each USB and Bluetooth one)";
}

}  // namespace

// Opens at a given speed, searches for the speed on a given path, or searches for both. Null comes
// with `reason` set, and a successful search also adds a line to found_.
std::unique_ptr<TtyLine> SerialLines::OpenDevice(const Wiring& wiring, int com, const std::function<bool()>& stop_asked,
                                                 std::string* reason) {
  const LineWiring& line = wiring.com[com];
  opened_[com] = line.path;
  struct stat st {};
  // lstat looks at the link itself, so a link to a missing target is not reported as absent here
  // but goes on to the open. Errors other than ENOENT do too.
  if (!line.find_device && ::lstat(line.path.c_str(), &st) != 0 && errno == ENOENT) {
    *reason = MissingDevice(kComVariables[com], line.path, wiring.roots);
    return nullptr;
  }
  // The device search lies beyond this return, so find_device has effect only with find_speed set.
  if (!line.find_speed) return TtyLine::Open(line.path, line.baud, reason);
  uint32_t baud = 0;
  bool interrupted = false;
  std::unique_ptr<TtyLine> tty;
  std::string path = line.path;
  if (line.find_device) {
    // Not the device the other line is wired to.
    std::vector<std::string> candidates;
    for (const std::string& c : SerialDeviceCandidates(wiring.roots.dev)) {
      LineWiring other;
      other.kind = LineKind::kDevice;
      other.path = c;
      // SameDevice compares two wirings, so the candidate is put into one. 1 - com is the other
      // line: 1 for 0, 0 for 1.
      if (!SameDevice(other, wiring.com[1 - com])) candidates.push_back(c);
    }
    // Called even with no candidates, since it then sets the reason that the block below adds to.
    // `path` changes only on success, so after a failure opened_ keeps the wiring's own path.
    tty = FindAdapter(candidates, &path, &baud, reason, &interrupted, kAnswerWaitMs, stop_asked);
    opened_[com] = path;
    if (candidates.empty()) {
      // A built-in port is never probed unasked (it may have anything on it), but said.
      std::vector<std::string> ports;
      for (const std::string& device : SerialDevicesPresent(wiring.roots.dev, wiring.roots.sys))
        if (device.substr(device.rfind('/') + 1).starts_with("ttyS")) ports.push_back(QuotedIfNeeded(device));
      if (!ports.empty())
        *reason += "; this computer has " + ListOf(ports, "and") + ", which auto does not try: name it (" +
                   kComVariables[com] + "=" + ports[0] + "@auto)";
    }
    if (tty)
      found_.push_back(ComSetting(com, line) + ": the adapter on " + QuotedIfNeeded(path) + " answers at " +
                       std::to_string(baud) + " baud");
  } else {
    tty = OpenAtAdapterSpeed(line.path, &baud, reason, &interrupted, kAnswerWaitMs, stop_asked);
    if (tty) found_.push_back(ComSetting(com, line) + ": the adapter answers at " + std::to_string(baud) + " baud");
  }
  return tty;
}

// The cast gives null for an unplugged line and for a device that is not a StreamLine; both are
// passed over. A stream counts as lost once it has an end reason.
std::vector<std::string> SerialLines::Lost() const {
  std::vector<std::string> lost;
  for (int com = 0; com < 2; com++) {
    auto* stream = dynamic_cast<const StreamLine*>(devices_[com].get());
    if (stream && !stream->end_reason().empty())
      lost.push_back(ComSetting(com, wired_[com]) + ": the adapter went away during the run (" + stream->end_reason() +
                     ")");
  }
  return lost;
}

// Goes from the surest cause to the vaguest: answers known to be taken, then a silent line that
// another program holds open, then general hints. Simulated and unwired lines get "".
std::string SerialLines::NotDetectedAdvice(int com) const {
  const LineWiring& line = wired_[com];
  const std::string variable = kComVariables[com];
  if (line.kind == LineKind::kTcp)
    return ComSetting(com, line) + ": no ELM32x answered: check that this computer is on the adapter's network and " +
           "the address and port (35000 for most), and that the ignition is on";
  if (line.kind != LineKind::kDevice) return "";
  std::string advice = ComSetting(com, line) + ": no ELM32x answered: ";
  auto* stream = dynamic_cast<const StreamLine*>(devices_[com].get());
  // Answers read first by another program, or none at all while another has the device.
  if (stream && stream->answers_taken()) return advice + AnswersTaken(opened_[com], true);
  // Another holder is only a suspicion here, so it is named just when not one byte came in. With
  // no holder the text is empty and the general hints follow.
  if (stream && stream->bytes_in() == 0) {
    std::string taken = AnswersTaken(opened_[com], false);
    if (!taken.empty()) return advice + taken;
  }
  // A path at a fixed speed gets all three hints, one whose speed was searched for loses this one,
  // and a full search leaves only the cable and ignition.
  if (!line.find_speed)
    advice += "try " + variable + "=" + QuotedIfNeeded(line.path + "@auto") + " for its line speed, ";
  advice += "check the cable and that the ignition is on";
  if (!line.find_device) advice += ", or " + variable + "=auto to look on every serial device";
  return advice;
}

void SerialLines::Unplug() {
  for (int com = 0; com < 2; com++) {
    if (!devices_[com]) continue;
    // Detached before the reset, or the UART would keep a pointer to a destroyed device. If
    // something else has been plugged in since, it stays.
    if (machine_ && machine_->uart(com).device() == devices_[com].get()) machine_->uart(com).Plug(nullptr);
    devices_[com].reset();
  }
}

}  // namespace host
