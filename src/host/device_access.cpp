/*
 * Turns the errno of a failed device open into words for the user. OpenRefusal chooses the path: a
 * busy device leads to a search of /proc for the processes holding it, a denied one to advice
 * drawn from the file's mode and group, a refused rfcomm connection to hints about the adapter,
 * and other errors to the system's text. For a denial, one AccessAdvice gathers the facts into a
 * DeviceAccess and the other words them, so the wording depends on no real device. Nothing is kept
 * between calls; the facts are looked up after the failure and may have changed since.
 */
#include "host/device_access.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/quote.h"

namespace host {

namespace {

bool ProcessHasGroup(gid_t gid) {
  // Asked separately because getgroups() need not include the effective group.
  if (::getegid() == gid) return true;
  int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  n = ::getgroups(n, groups.data());
  for (int i = 0; i < n; i++)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

bool UserListedIn(const char* user, gid_t primary, gid_t gid) {
  int n = 64;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  // A buffer too small gives -1 and puts the needed count in n: with 100 groups, n goes from 64 to
  // 100 and the second call fits.
  if (::getgrouplist(user, primary, groups.data(), &n) < 0) {
    groups.resize(static_cast<size_t>(n));
    if (::getgrouplist(user, primary, groups.data(), &n) < 0) return false;
  }
  for (int i = 0; i < n; i++)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

bool SameFile(const struct stat& one, const struct stat& other) {
  // Device nodes are compared by the device they stand for, so two nodes with different inodes
  // still match.
  if (S_ISCHR(one.st_mode) && S_ISCHR(other.st_mode)) return one.st_rdev == other.st_rdev;
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The names in `dir` that are whole numbers: the processes of /proc, the open files of
// /proc/PID/fd.
std::vector<int> Numbers(const std::string& dir) {
  std::vector<int> numbers;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // At most nine digits, so that std::stoi cannot overflow an int.
      if (!name.empty() && name.size() < 10 && std::all_of(name.begin(), name.end(), ::isdigit))
        numbers.push_back(std::stoi(name));
    }
    ::closedir(d);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool HasOpen(const std::string& process, const struct stat& device) {
  for (int fd : Numbers(process + "/fd")) {
    struct stat st {};
    // stat() follows the link to the open file itself; a descriptor closed since the listing fails
    // here and is passed over.
    if (::stat((process + "/fd/" + std::to_string(fd)).c_str(), &st) == 0 && SameFile(st, device)) return true;
  }
  return false;
}

// An open of an rfcomm device connects to the adapter: these say it did not take it.
bool RefusedConnection(int error) {
  return error == EHOSTDOWN || error == ECONNREFUSED || error == ETIMEDOUT || error == EHOSTUNREACH ||
         error == ECONNRESET;
}

}  // namespace

std::vector<DeviceHolder> DeviceHolders(const std::string& path, const std::string& proc) {
  std::vector<DeviceHolder> holders;
  struct stat device {};
  if (::stat(path.c_str(), &device) != 0) return holders;
  const int self = ::getpid();
  for (int pid : Numbers(proc)) {
    const std::string process = proc + "/" + std::to_string(pid);
    if (pid == self || !HasOpen(process, device)) continue;
    DeviceHolder holder;
    holder.pid = pid;
    std::ifstream comm(process + "/comm");
    std::getline(comm, holder.name);
    // The process may have ended since its descriptors were read, leaving no name.
    if (holder.name.empty()) holder.name = "a program";
    holders.push_back(holder);
  }
  return holders;
}

std::string HoldersText(const std::vector<DeviceHolder>& holders) {
  std::string text;
  for (size_t i = 0; i < holders.size(); i++) {
    // Of three holders, the second follows ", " and the third " and ".
    if (i) text += i + 1 == holders.size() ? " and " : ", ";
    text += QuotedIfNeeded(holders[i].name) + " (pid " + std::to_string(holders[i].pid) + ")";
  }
  return text;
}

std::string OpenRefusal(const std::string& path, int error) {
  if (error == EBUSY) {
    std::string holders = HoldersText(DeviceHolders(path));
    // No holder is found when its /proc entries may not be read or it has just let go.
    return holders.empty() ? "in use by another program" : "in use by " + holders;
  }
  if (error == EACCES) return AccessAdvice(path, true);
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name.starts_with("rfcomm") && RefusedConnection(error)) {
    return std::string(std::strerror(error)) +
           ": the Bluetooth adapter took no connection: is it powered (in the car, the ignition on), in reach, " +
           "and not connected to a phone or another computer?";
  }
  return std::strerror(error);
}

std::string AccessAdvice(const DeviceAccess& access) {
  // Names from the user and group databases: shown as any outside value is.
  DeviceAccess a = access;
  a.group = QuotedIfNeeded(a.group);
  a.user = QuotedIfNeeded(a.user);
  std::string denied = std::strerror(EACCES);
  // Comes first, since joining the group would not help here.
  if (!a.group_may_use) return denied + " (its group " + a.group + " may not use it either): ask for access to it";
  // A process gets its groups at login, so a later change to the database does not reach it.
  if (a.in_group_listed && !a.in_group_now) {
    return denied + ": you are in its group " + a.group + " since your last login; log in again (or run: newgrp " +
           a.group + ")";
  }
  if (a.in_group_now) return denied;
  return denied + ": it belongs to group " + a.group + "; join it (sudo usermod -aG " + a.group + " " + a.user +
         ") and log in again";
}

std::string AccessAdvice(const std::string& path, bool want_write) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(EACCES);
  DeviceAccess a;
  uid_t uid = ::geteuid();
  const passwd* pw = ::getpwuid(uid);
  a.user = pw ? pw->pw_name : std::to_string(uid);
  const group* gr = ::getgrgid(st.st_gid);
  a.group = gr ? gr->gr_name : std::to_string(st.st_gid);
  // Both bits are needed for writing: mode 0640 gives the group 0040 of the wanted 0060, so it
  // does not count.
  mode_t need = want_write ? (S_IRGRP | S_IWGRP) : S_IRGRP;
  a.group_may_use = (st.st_mode & need) == need;
  a.in_group_now = ProcessHasGroup(st.st_gid);
  a.in_group_listed = pw && UserListedIn(pw->pw_name, pw->pw_gid, st.st_gid);
  return AccessAdvice(a);
}

}  // namespace host
