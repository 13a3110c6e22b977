// The saved reports of the cars, in the system's SQLite: one row a report, with what the
// list of a car's history shows, and the report's JSON document whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace history {

// What a list shows of a report, besides its JSON document.
struct Entry {
  int64_t id = 0;
  std::string time;  // "2026-01-01 12:00:00"
  std::string vin;   // "" when the car sent none
  bool ready = false;
  bool lamp = false;
  std::string codes;         // the stored codes, "P0301 P0420"
  std::string not_complete;  // the monitors not complete, "Catalyst, EVAP"
  long distance_km = -1;     // since the clear; -1 when not read
  std::string json;
};

// The schema this build writes; a file of a later one is not touched.
constexpr int kSchemaVersion = 1;

// $XDG_DATA_HOME/quivelan/history.db, or ~/.local/share/quivelan/history.db.
std::string DefaultPath();

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens the file, created with its folders (mode 0600) when missing. False, with
  // `error` naming the file, for one that is not a database, is damaged or is of a newer
  // schema; such a file is left as it was.
  bool Open(const std::string& path, std::string* error);
  bool Save(const Entry& entry, std::string* error);
  // Oldest first; one car's when `vin` is not empty.
  bool List(const std::string& vin, std::vector<Entry>* out, std::string* error);

 private:
  bool Fail(const std::string& what, std::string* error);
  sqlite3* db_ = nullptr;
  std::string path_;
};

// What changed from one report of a car to the next: codes gone and new, monitors
// completed or not complete again, the distance driven since the clear.
std::vector<std::string> Changes(const Entry& before, const Entry& after);

}  // namespace history
