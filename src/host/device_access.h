// What to say when a device of this computer may not be opened: the usual cause is a
// user outside the device's group (dialout for serial adapters, input for joysticks),
// or another program that has it.
#pragma once

#include <string>
#include <vector>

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

// A process that has a device open.
struct DeviceHolder {
  int pid = 0;
  std::string name;  // its command's name, as /proc/PID/comm has it
};

// The other processes that have `path` open, as the /proc under `proc` shows them (of
// another user's, only those this user may look at), in the order of their pids.
std::vector<DeviceHolder> DeviceHolders(const std::string& path, const std::string& proc = "/proc");
// "cat (pid 4242)", "cat (pid 4242) and minicom (pid 4250)"; "" for none.
std::string HoldersText(const std::vector<DeviceHolder>& holders);

// What to say when opening `path` failed with `error` (an errno): who has it when it is
// in use, what would let the user in when it is refused, what a Bluetooth adapter needs
// when it takes no connection; the system's words otherwise.
std::string OpenRefusal(const std::string& path, int error);

}  // namespace host
