// The machine's COM lines plugged in as the wiring says: the built-in devices, serial
// devices of this computer (found first, with @auto and auto) and TCP streams.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/posix_host.h"
#include "host/wiring.h"
#include "pc/machine.h"
#include "pc/serial_device.h"

namespace host {

class TtyLine;

// The machine's COM lines as the wiring says: opened, plugged in and watched by the
// host; unplugged, and host devices put back as they were found, on Unplug or
// destruction.
class SerialLines {
 public:
  SerialLines() = default;
  ~SerialLines() { Unplug(); }
  SerialLines(const SerialLines&) = delete;
  SerialLines& operator=(const SerialLines&) = delete;

  // False and a message naming the variable, its value and the reason when a device
  // cannot be had; what was plugged until then stays until Unplug.
  bool Plug(const Wiring& wiring, PosixHost& host, pc::Machine& machine, std::string* error);
  void Unplug();
  pc::SerialDevice* device(int com) const { return devices_[com].get(); }
  // What Plug found out for itself (an adapter's speed, its device), a line each, such
  // as "QUIVELAN_COM1=auto: the adapter on /dev/ttyUSB0 answers at 38400 baud".
  const std::vector<std::string>& found() const { return found_; }
  // A line each for the devices of this computer that went away under the program (a
  // hang-up, an I/O error, a closed connection), such as "QUIVELAN_COM1=/dev/ttyUSB0:
  // the adapter went away during the run (the device hung up)".
  std::vector<std::string> Lost() const;
  // When the program found no ELM32x on `com` and that line is a device of this
  // computer: one line of what to try; "" otherwise.
  std::string NotDetectedAdvice(int com) const;

 private:
  std::unique_ptr<TtyLine> OpenDevice(const Wiring& wiring, int com, const std::function<bool()>& stop_asked,
                                      std::string* reason);

  pc::Machine* machine_ = nullptr;
  LineWiring wired_[2];
  std::string opened_[2];  // the device each line's path led to (the one `auto` took)
  std::unique_ptr<pc::SerialDevice> devices_[2];
  std::vector<std::string> found_;
};

}  // namespace host
