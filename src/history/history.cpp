/*
 * Keeps saved reports in one SQLite table and tells in words how two of them differ. Open makes
 * the folders and the file, checks what it finds and sets up the table; Save and List then work on
 * the connection it leaves in the store, so they need an Open that succeeded. Each of the three
 * returns false with a message that names a path in *error. Changes needs no database: it compares
 * two entries, such as neighbours in what List returns.
 */
#include "history/history.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace history {

namespace {

// How long a statement waits for a lock that another process holds before it fails as busy.
constexpr int kBusyMilliseconds = 10000;

// Creates each missing folder of `path`'s parent, private to the user.
bool MakeFolders(const std::string& path, std::string* error) {
  // The search starts behind a leading slash, which would otherwise give an empty folder name, and
  // the last part is never made: "/a/b/h.db" makes "/a", then "/a/b".
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = folder + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The distinct items in sorted order, without leading blanks; empty items are dropped. "b, a,,b"
// split at ',' gives "a" and "b".
std::set<std::string> Split(const std::string& list, char separator) {
  std::set<std::string> items;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, separator)) {
    size_t first = item.find_first_not_of(' ');
    if (first != std::string::npos) items.insert(item.substr(first));
  }
  return items;
}

// Owns a prepared statement for one scope. Copying is barred because two owners would finalize it
// twice; after a failed prepare the pointer is null, which sqlite3_finalize accepts.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return rc_ == SQLITE_OK; }
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Copies the text, since SQLite's pointer lasts only until the next step or finalize. NULL becomes
// an empty string.
std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::string DefaultPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative or empty XDG_DATA_HOME is passed over, so the folder does not depend on where the
  // program was started.
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  return base + "/quivelan/history.db";
}

Store::~Store() { sqlite3_close(db_); }

// Words the connection's latest error and returns false, so that callers can return it directly.
// With no connection at all, SQLite could not even allocate one, hence "out of memory".
bool Store::Fail(const std::string& what, std::string* error) {
  int code = db_ ? sqlite3_errcode(db_) : SQLITE_ERROR;
  if (code == SQLITE_NOTADB) {
    *error = path_ + ": not a database of saved reports";
  } else if (code == SQLITE_CORRUPT) {
    *error = path_ + ": the database is damaged";
  } else {
    *error = path_ + ": " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
  }
  return false;
}

bool Store::Open(const std::string& path, std::string* error) {
  path_ = path;
  if (!MakeFolders(path, error)) return false;
  // Created here, private, before SQLite sees it; an existing file keeps its mode.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  // EEXIST is the usual case of a later run. O_EXCL reports it for a symbolic link too, which
  // SQLITE_OPEN_NOFOLLOW then refuses.
  if (fd < 0 && errno != EEXIST) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
    return Fail("cannot be opened", error);
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // Read before anything is written: a file that is no database, or a newer one, stays as it was.
  int version = 0;
  {
    // A new, empty file reads as version 0. The block finalizes the statement before the journal
    // mode changes, which SQLite refuses while a read is active.
    Statement stmt(db_, "PRAGMA user_version");
    if (!stmt.Ok() || sqlite3_step(stmt.get()) != SQLITE_ROW) return Fail("cannot be read", error);
    version = sqlite3_column_int(stmt.get(), 0);
  }
  if (version > kSchemaVersion) {
    *error = path + ": saved by a newer version of quivelan-report (schema " + std::to_string(version) +
             ", this one knows " + std::to_string(kSchemaVersion) + ")";
    return false;
  }
  {
    Statement stmt(db_, "PRAGMA quick_check");
    if (!stmt.Ok() || sqlite3_step(stmt.get()) != SQLITE_ROW) return Fail("cannot be checked", error);
    // A sound database gives the single row "ok"; otherwise the rows list faults, so the first one
    // decides.
    if (Text(stmt.get(), 0) != "ok") {
      *error = path + ": the database is damaged";
      return false;
    }
  }
  if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail("cannot keep a write-ahead log", error);
  if (version == 0) {
    // Two processes may both have read version 0. BEGIN IMMEDIATE makes the second wait for the
    // first, and IF NOT EXISTS lets it pass over what is there by then. The version is set in the
    // same transaction, so it never stands without the table.
    const char* schema =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY, time TEXT NOT NULL, vin TEXT NOT NULL,"
        " ready INTEGER NOT NULL, lamp INTEGER NOT NULL, codes TEXT NOT NULL, not_complete TEXT NOT NULL,"
        " distance_km INTEGER, json TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS reports_by_car ON reports (vin, id);"
        "PRAGMA user_version = 1;"
        "COMMIT;";
    if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return Fail("cannot be set up", error);
    }
  }
  return true;
}

// Adds a row each time, even for an equal report; SQLite picks the id and entry.id is not used.
bool Store::Save(const Entry& entry, std::string* error) {
  Statement stmt(db_,
                 "INSERT INTO reports (time, vin, ready, lamp, codes, not_complete, distance_km, json)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  if (!stmt.Ok()) return Fail("cannot be written", error);
  sqlite3_stmt* row = stmt.get();
  sqlite3_bind_text(row, 1, entry.time.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(row, 2, entry.vin.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(row, 3, entry.ready ? 1 : 0);
  sqlite3_bind_int(row, 4, entry.lamp ? 1 : 0);
  sqlite3_bind_text(row, 5, entry.codes.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(row, 6, entry.not_complete.c_str(), -1, SQLITE_TRANSIENT);
  // A negative distance means unknown and is stored as NULL, which List turns back into -1.
  if (entry.distance_km < 0) {
    sqlite3_bind_null(row, 7);
  } else {
    sqlite3_bind_int64(row, 7, entry.distance_km);
  }
  sqlite3_bind_text(row, 8, entry.json.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(row) != SQLITE_DONE) return Fail("cannot be written", error);
  return true;
}

// An empty `vin` selects every car. Each car's reports come together, by rising id.
bool Store::List(const std::string& vin, std::vector<Entry>* out, std::string* error) {
  Statement stmt(db_,
                 "SELECT id, time, vin, ready, lamp, codes, not_complete, distance_km, json FROM reports"
                 " WHERE ?1 = '' OR vin = ?1 ORDER BY vin, id");
  if (!stmt.Ok()) return Fail("cannot be read", error);
  sqlite3_stmt* row = stmt.get();
  sqlite3_bind_text(row, 1, vin.c_str(), -1, SQLITE_TRANSIENT);
  // Rows read before a failure stay in *out, so its content counts only when the result is true.
  out->clear();
  int rc;
  while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
    Entry e;
    e.id = sqlite3_column_int64(row, 0);
    e.time = Text(row, 1);
    e.vin = Text(row, 2);
    e.ready = sqlite3_column_int(row, 3) != 0;
    e.lamp = sqlite3_column_int(row, 4) != 0;
    e.codes = Text(row, 5);
    e.not_complete = Text(row, 6);
    // The type is asked first because SQLite reads NULL as 0, which would pass for a real
    // distance.
    e.distance_km = sqlite3_column_type(row, 7) == SQLITE_NULL ? -1 : static_cast<long>(sqlite3_column_int64(row, 7));
    e.json = Text(row, 8);
    out->push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) return Fail("cannot be read", error);
  return true;
}

// Codes "P0101 P0300" before and "P0300 P0420" after give "P0101 gone" and "P0420 new"; what both
// hold is not mentioned.
std::vector<std::string> Changes(const Entry& before, const Entry& after) {
  std::vector<std::string> changes;
  std::set<std::string> old_codes = Split(before.codes, ' '), new_codes = Split(after.codes, ' ');
  for (const std::string& code : old_codes) {
    if (!new_codes.count(code)) changes.push_back(code + " gone");
  }
  for (const std::string& code : new_codes) {
    if (!old_codes.count(code)) changes.push_back(code + " new");
  }
  // Split at commas only, so a monitor's name may contain blanks.
  std::set<std::string> old_open = Split(before.not_complete, ','), new_open = Split(after.not_complete, ',');
  for (const std::string& monitor : old_open) {
    if (!new_open.count(monitor)) changes.push_back(monitor + " completed");
  }
  for (const std::string& monitor : new_open) {
    if (!old_open.count(monitor)) changes.push_back(monitor + " not complete");
  }
  // Compared only when both distances are known. 120 then 350 gives "230 km driven"; 900 then 40
  // gives "cleared since", as a smaller distance is taken for a restarted count; equal ones add
  // nothing.
  if (after.distance_km >= 0 && before.distance_km >= 0) {
    long driven = after.distance_km - before.distance_km;
    if (driven > 0) {
      changes.push_back(std::to_string(driven) + " km driven");
    } else if (driven < 0) {
      changes.push_back("cleared since");
    }
  }
  return changes;
}

}  // namespace history
