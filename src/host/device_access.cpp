/*
 * Works out why opening a device was refused and words the remedy. The form taking a path gathers
 * the facts, from the device's group and mode bits and from the user's groups, and hands them to
 * the other form, which picks the sentence. Membership is looked up both in the running process
 * and in the group database, since a group joined after login shows only in the second.
 */
#include "host/device_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/quote.h"

namespace host {

namespace {

bool ProcessHasGroup(gid_t gid) {
  // getgroups need not include the effective group, so that one is compared first.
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
  if (::getgrouplist(user, primary, groups.data(), &n) < 0) {
    // The failed call has left the needed count in n, so the second try has room.
    groups.resize(static_cast<size_t>(n));
    if (::getgrouplist(user, primary, groups.data(), &n) < 0) return false;
  }
  for (int i = 0; i < n; i++)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

}  // namespace

std::string AccessAdvice(const DeviceAccess& access) {
  // Names from the user and group databases: shown as any outside value is.
  DeviceAccess a = access;
  a.group = QuotedIfNeeded(a.group);
  a.user = QuotedIfNeeded(a.user);
  std::string denied = std::strerror(EACCES);
  if (!a.group_may_use) return denied + " (its group " + a.group + " may not use it either): ask for access to it";
  if (a.in_group_listed && !a.in_group_now) {
    return denied + ": you are in its group " + a.group + " since your last login; log in again (or run: newgrp " +
           a.group + ")";
  }
  // The group has access and the process is in it, so the cause lies elsewhere and no remedy is
  // offered.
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
  // Mode 0640 opened for writing: 0060 is needed, 0040 is there, so group_may_use is false.
  mode_t need = want_write ? (S_IRGRP | S_IWGRP) : S_IRGRP;
  a.group_may_use = (st.st_mode & need) == need;
  a.in_group_now = ProcessHasGroup(st.st_gid);
  a.in_group_listed = pw && UserListedIn(pw->pw_name, pw->pw_gid, st.st_gid);
  return AccessAdvice(a);
}

}  // namespace host
