// What to say when a device of this computer may not be opened: the usual cause is a
// user outside the device's group (dialout for serial adapters, input for joysticks).
#pragma once

#include <string>

namespace host {

struct DeviceAccess {
  std::string user;              // who runs the program
  std::string group;             // the device's group, by name (or number)
  bool group_may_use = false;    // the group has read and write (or, for reading, read) access
  bool in_group_now = false;     // this process has the group
  bool in_group_listed = false;  // the group database lists the user in it
};

// The reason for a refused open: "Permission denied", and what would let the user in.
std::string AccessAdvice(const DeviceAccess& access);

// The same for `path` as this process sees it; `want_write`: opened for writing too.
std::string AccessAdvice(const std::string& path, bool want_write);

}  // namespace host
