// The saved reports: two of a car and what changed between them, ten saved at once, and
// the files it must leave alone: not a database, damaged, of a newer schema.
#include "history/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TempFolder {
  TempFolder() {
    char name[] = "/tmp/quivelan-history-XXXXXX";
    path = ::mkdtemp(name);
  }
  // Each test declares its folder before its stores, so the stores are destroyed first and have
  // closed their files when the folder goes.
  ~TempFolder() { fs::remove_all(path); }
  std::string path;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lamp and the readiness follow from the two lists: "P0171" with nothing open gives lamp on
// and not ready, two empty lists give lamp off and ready.
history::Entry Report(const std::string& time, const std::string& codes, const std::string& open, long km) {
  history::Entry e;
  e.time = time;
  e.vin = "1HGCV1F33PA000005";
  e.lamp = !codes.empty();
  e.codes = codes;
  e.not_complete = open;
  e.distance_km = km;
  e.ready = codes.empty() && open.empty();
  e.json = "{\"report\": \"quivelan-report\"}\n";
  return e;
}

TEST(History, TwoReportsOfACarAndWhatChanged) {
  TempFolder dir;
  std::string path = dir.path + "/a/b/history.db";
  std::string error;
  {
    // This store ends with the block, so the checks below read what reached the file and not what
    // a store still holds.
    history::Store store;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    ASSERT_TRUE(store.Save(Report("2026-01-01 12:00:00", "P0301 P0420", "Catalyst, EVAP", 12), &error)) << error;
    // Another car's report lies between the two of the first, so List has to pick by VIN for
    // car[0] and car[1] to be the right pair.
    history::Entry other = Report("2026-01-01 12:30:00", "P0171", "", 5);
    other.vin = "WVWZZZAUZHW000001";
    ASSERT_TRUE(store.Save(other, &error)) << error;
    ASSERT_TRUE(store.Save(Report("2026-01-02 09:00:00", "P0420 P0442", "EVAP, Oxygen sensor", 52), &error)) << error;
  }
  // Folders made and the file private to its owner.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  history::Store store;
  ASSERT_TRUE(store.Open(path, &error)) << error;
  std::vector<history::Entry> car;
  ASSERT_TRUE(store.List("1HGCV1F33PA000005", &car, &error)) << error;
  ASSERT_EQ(car.size(), 2u);
  EXPECT_EQ(car[0].time, "2026-01-01 12:00:00");
  EXPECT_EQ(car[1].codes, "P0420 P0442");
  EXPECT_EQ(car[1].distance_km, 52);
  // P0420 and EVAP are in both reports and go unmentioned; the distance is the difference, 52 - 12
  // = 40.
  EXPECT_EQ(history::Changes(car[0], car[1]), (std::vector<std::string>{"P0301 gone", "P0442 new", "Catalyst completed",
                                                                        "Oxygen sensor not complete", "40 km driven"}));
  std::vector<history::Entry> all;
  ASSERT_TRUE(store.List("", &all, &error)) << error;
  EXPECT_EQ(all.size(), 3u);
  // A VIN is a value, never SQL.
  std::vector<history::Entry> none;
  // Pasted into the text of a query this would be true for all three rows; as a value it equals no
  // saved VIN.
  ASSERT_TRUE(store.List("' OR '1'='1", &none, &error)) << error;
  EXPECT_TRUE(none.empty());
  // The distance back at zero: cleared in between.
  EXPECT_EQ(history::Changes(Report("t", "", "", 300), Report("t", "", "", 2)),
            (std::vector<std::string>{"cleared since"}));
}

TEST(History, TenSavedAtOnceLoseNone) {
  TempFolder dir;
  std::string path = dir.path + "/history.db";
  std::vector<std::thread> savers;
  // Sized before the threads start: each writes to its own element, so no lock is needed as long
  // as the vector does not grow.
  std::vector<std::string> errors(10);
  for (int i = 0; i < 10; i++) {
    // `i` is copied because the loop goes on changing it; the rest can be taken by reference since
    // the threads are joined before it goes.
    savers.emplace_back([&, i] {
      history::Store store;
      // A failure leaves its text in the slot. One without a text would still show in the count of
      // ten below.
      if (!store.Open(path, &errors[i]) || !store.Save(Report(std::to_string(i), "", "", i), &errors[i])) return;
      errors[i] = "";
    });
  }
  for (std::thread& t : savers) t.join();
  for (const std::string& e : errors) EXPECT_EQ(e, "");
  history::Store store;
  std::string error;
  std::vector<history::Entry> all;
  ASSERT_TRUE(store.Open(path, &error) && store.List("", &all, &error)) << error;
  EXPECT_EQ(all.size(), 10u);
}

TEST(History, AFileItCannotKeepIsSaidAndLeftAsItWas) {
  TempFolder dir;
  std::string error;
  // Not a database at all.
  std::string text = dir.path + "/notes.db";
  // The temporary stream is closed at the end of this statement, so the whole text is in the file
  // before it is read back.
  std::ofstream(text) << "these are my notes, not a database of anything\n" << std::string(2000, 'x');
  std::string before = Contents(text);
  {
    history::Store store;
    EXPECT_FALSE(store.Open(text, &error));
    EXPECT_EQ(error, text + ": not a database of saved reports");
  }
  EXPECT_EQ(Contents(text), before);
  EXPECT_FALSE(fs::exists(text + "-wal"));

  // A newer schema.
  std::string newer = dir.path + "/newer.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE reports (id INTEGER PRIMARY KEY, x TEXT); PRAGMA user_version = 7;", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  before = Contents(newer);
  {
    history::Store store;
    EXPECT_FALSE(store.Open(newer, &error));
    EXPECT_EQ(error, newer + ": saved by a newer version of quivelan-report (schema 7, this one knows 1)");
  }
  EXPECT_EQ(Contents(newer), before);

  // Damaged: a saved database with its pages overwritten past the header.
  std::string damaged = dir.path + "/damaged.db";
  {
    history::Store store;
    ASSERT_TRUE(store.Open(damaged, &error)) << error;
    for (int i = 0; i < 50; i++) ASSERT_TRUE(store.Save(Report("t", "P0301", "EVAP", i), &error)) << error;
  }
  {
    // Opened for reading too, since opening for writing alone would empty the file first.
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    // With SQLite's usual page of 4096 bytes this starts in the second page, and 4196 + 3000 =
    // 7196 stays inside it: the first page, header included, is left whole.
    file.seekp(4096 + 100);
    file << std::string(3000, '\x5A');
  }
  before = Contents(damaged);
  {
    history::Store store;
    EXPECT_FALSE(store.Open(damaged, &error));
    EXPECT_EQ(error, damaged + ": the database is damaged");
  }
  EXPECT_EQ(Contents(damaged), before);
}

TEST(History, TheDefaultPlaceFollowsXdgDataHome) {
  // Copied into a string at once, because setenv and unsetenv may make the pointer from getenv
  // stale.
  std::string old_xdg = ::getenv("XDG_DATA_HOME") ? ::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(history::DefaultPath(), "/srv/data/quivelan/history.db");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/root", 1);
  EXPECT_EQ(history::DefaultPath(), std::string(::getenv("HOME")) + "/.local/share/quivelan/history.db");
  if (!old_xdg.empty()) ::setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
}

}  // namespace
