/*
 * Keeps created files as strings in memory, and fails a create or write with the error set for
 * that name in `refuse` or `full`.
 */
#include "pc/host.h"

namespace pc {

uint16_t Host::CreateFile(const std::string& name, int* handle) {
  auto refused = refuse.find(name);
  if (refused != refuse.end()) return refused->second;
  files[name].clear();
  *handle = next_handle_++;
  open_[*handle] = name;
  return kDosOk;
}

uint16_t Host::WriteFile(int handle, std::string_view bytes) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  auto f = full.find(it->second);
  if (f != full.end()) return f->second;
  // Handles lead to names, so two on one name share its contents.
  files[it->second] += bytes;
  return kDosOk;
}

uint16_t Host::CloseFile(int handle) { return open_.erase(handle) ? kDosOk : kDosInvalidHandle; }

}  // namespace pc
