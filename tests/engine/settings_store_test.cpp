// Settings store tests: real SQLite files in a fresh folder per test,
// a killed writer, and damaged, foreign, newer, read-only and full-disk files.
#include "engine/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct IntCase {
  std::string key;
  int32_t value;
};
struct TextCase {
  std::string key;
  std::string value;
};

// Near-identical keys, the int edges, and keys and values that would break
// a statement built by pasting text into SQL.
const std::vector<IntCase> kInts = {
    {"VehicleLock1", 1},
    {"VehicleLock10", 10},
    {"vehiclelock1", -1},
    {"Lowest", INT32_MIN},
    {"Highest", INT32_MAX},
    {"Zero", 0},
    {"Robert'); DROP TABLE settings;--", 42},
};
const std::vector<TextCase> kTexts = {
    {"Name", "Jo's \"Big\" Rig"},
    {"City", "Zürich – Straße 🚚 東京"},
    {"'; DELETE FROM settings; --", "%s %d ? ?1 :key @x $y \\ ;"},
    {"Blank", ""},
    {"", "under the empty key"},
    {std::string("Nul\0Key", 7), std::string("a\0b", 3)},
};

void WriteAll(SettingsStore& store) {
  for (const auto& c : kInts) store.SetInt(c.key, c.value);
  for (const auto& c : kTexts) store.SetString(c.key, c.value);
}

void ExpectAll(const SettingsStore& store) {
  for (const auto& c : kInts) {
    EXPECT_TRUE(store.HasKey(c.key)) << c.key;
    EXPECT_EQ(store.GetInt(c.key), c.value) << c.key;
  }
  for (const auto& c : kTexts) {
    EXPECT_TRUE(store.HasKey(c.key)) << c.key;
    EXPECT_EQ(store.GetString(c.key), c.value) << c.key;
  }
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads one number straight from the file, past the store.
sqlite3_int64 QueryInt(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  sqlite3_int64 result = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
    result = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

int StoreLines(const LogCapture& log) {
  int n = 0;
  for (const auto& line : log.Lines()) n += line.starts_with("[store] ");
  return n;
}

std::vector<std::string> FileNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Passes every file through the default VFS, but answers writes with
// SQLITE_FULL while armed: exactly what SQLite reports on a full disk.
// Installed as the default so the store picks it up without knowing.
// Armed from the start, the shared memory beside the file cannot grow
// either (what a disk that is full when the game starts does); read-only,
// the file opens for reading only and nothing new can be made beside it
// (a read-only folder or disk, as any user sees it).
class FullDiskVfs {
 public:
  enum class From { kLater, kStart, kReadOnly };
  explicit FullDiskVfs(From from = From::kLater) {
    start = from;
    full = from == From::kStart;
    real = sqlite3_vfs_find(nullptr);
    shim = *real;
    shim.zName = "haulway-full-disk";
    shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    shim.xOpen = &Open;
    EXPECT_EQ(sqlite3_vfs_register(&shim, 1), SQLITE_OK);
  }
  ~FullDiskVfs() {
    EXPECT_EQ(sqlite3_vfs_unregister(&shim), SQLITE_OK);
    EXPECT_EQ(sqlite3_vfs_register(real, 1), SQLITE_OK);
    full = false;
    start = From::kLater;
  }
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  void SetFull(bool is_full) { full = is_full; }

 private:
  struct File {
    sqlite3_file base;  // the real file's handle follows it
  };
  static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1); }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    if (start == From::kReadOnly) {
      if (!(flags & SQLITE_OPEN_MAIN_DB)) {
        file->pMethods = nullptr;
        return SQLITE_READONLY_DIRECTORY;
      }
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = real->xOpen(real, name, Real(file), flags, out_flags);
    file->pMethods = Real(file)->pMethods ? &kMethods : nullptr;
    return rc;
  }

  static inline sqlite3_vfs* real = nullptr;
  static inline std::atomic<bool> full = false;
  static inline std::atomic<From> start = From::kLater;

  static constexpr sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
      [](sqlite3_file* f, void* data, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), data, n, at); },
      [](sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
        return full ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), data, n, at);
      },
      [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); },
      [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
      [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); },
      [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); },
      [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); },
      [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
      [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
      [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        if (start == From::kStart && full) return SQLITE_IOERR_SHMSIZE;
        if (start == From::kReadOnly) return SQLITE_READONLY_CANTINIT;
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); },
      [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
      [](sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), at, n, out); },
      [](sqlite3_file* f, sqlite3_int64 at, void* page) { return Real(f)->pMethods->xUnfetch(Real(f), at, page); },
  };

  sqlite3_vfs shim{};
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "haulway-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = dir / "settings.db";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  fs::path dir;
  fs::path file;
};

TEST_F(SettingsStoreTest, DefaultsOverwritesAndDeleteAll) {
  {
    SettingsStore store(file);
    ASSERT_TRUE(store.Persistent());
    EXPECT_EQ(store.GetInt("Money"), 0);
    EXPECT_EQ(store.GetString("Money"), "");
    EXPECT_FALSE(store.HasKey("Money"));

    store.SetInt("Money", 5);
    store.SetInt("Money", 7);
    EXPECT_TRUE(store.HasKey("Money"));
    EXPECT_EQ(store.GetInt("Money"), 7);
    EXPECT_EQ(store.GetString("Money"), "");  // the other kind reads as its default

    store.SetInt("VehicleLock1", 1);
    EXPECT_FALSE(store.HasKey("VehicleLock10"));
    EXPECT_FALSE(store.HasKey("vehiclelock1"));

    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("Money"));
    EXPECT_EQ(store.GetInt("VehicleLock1"), 0);
    store.SetString("AfterClear", "kept");
  }
  SettingsStore reopened(file);
  EXPECT_FALSE(reopened.HasKey("Money"));
  EXPECT_FALSE(reopened.HasKey("VehicleLock1"));
  EXPECT_EQ(reopened.GetString("AfterClear"), "kept");
}

TEST_F(SettingsStoreTest, ValuesSurviveReopeningInAFreshFolder) {
  file = dir / "profile" / "saves" / "settings.db";  // folders do not exist yet
  {
    SettingsStore store(file);
    ASSERT_TRUE(store.Persistent());
    WriteAll(store);
    store.SetString("Unset", std::string_view());
    store.SetInt("Switch", 1);
    store.SetString("Switch", "now text");  // the last write wins, kind included
    ExpectAll(store);
  }
  EXPECT_EQ(QueryInt(file, "PRAGMA user_version"), SettingsStore::kSchemaVersion);
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM settings WHERE key = 'Switch'"), 1);
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM settings"),
            static_cast<sqlite3_int64>(kInts.size() + kTexts.size() + 2));

  SettingsStore reopened(file);
  ExpectAll(reopened);
  EXPECT_TRUE(reopened.HasKey("Unset"));
  EXPECT_EQ(reopened.GetString("Unset"), "");
  EXPECT_EQ(reopened.GetString("Switch"), "now text");
  EXPECT_EQ(reopened.GetInt("Switch"), 0);
}

TEST_F(SettingsStoreTest, InMemoryStoreWritesNothing) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir);  // a stray relative file would land here
  {
    SettingsStore store;
    EXPECT_FALSE(store.Persistent());
    WriteAll(store);
    ExpectAll(store);
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("Name"));
  }
  fs::current_path(previous);
  EXPECT_TRUE(FileNames(dir).empty());
}

TEST_F(SettingsStoreTest, WritesSurviveAKillRightAfterReturning) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    SettingsStore store(file);
    if (!store.Persistent()) _exit(1);
    WriteAll(store);
    const char done = 1;
    if (write(pipe_ends[1], &done, 1) != 1) _exit(1);
    for (;;) pause();  // killed here, store still open
  }
  close(pipe_ends[1]);
  char done = 0;
  const ssize_t got = read(pipe_ends[0], &done, 1);
  close(pipe_ends[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child never finished writing";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  SettingsStore reopened(file);
  EXPECT_TRUE(reopened.Persistent());
  ExpectAll(reopened);
}

// Several keys written in one pass: a second reader sees none of them until
// the outermost batch ends, then all; a commit the disk refuses keeps them in
// memory, says so once with their names, and leaves the file as it was.
TEST_F(SettingsStoreTest, BatchedWritesReachTheFileTogether) {
  FullDiskVfs disk;  // outlives the store's connection; full only when armed
  SettingsStore store(file);
  ASSERT_TRUE(store.Persistent());
  store.SetInt("Money", 100);
  const auto inFile = [&](const char* key) {
    const std::string sql = std::string("SELECT coalesce(int_value, length(text_value)) FROM settings WHERE key = '") + key + "'";
    return QueryInt(file, sql.c_str());
  };
  {
    SettingsStore::Batch batch(store);
    store.SetInt("Money", 200);
    {
      SettingsStore::Batch inner(store);
      store.SetString("Name", "Jo");
      store.SetInt("Level", 3);
    }
    EXPECT_EQ(store.GetInt("Money"), 200);
    EXPECT_EQ(store.GetString("Name"), "Jo");
    EXPECT_EQ(inFile("Money"), 100);
    EXPECT_EQ(inFile("Level"), -1);  // no row yet
  }
  EXPECT_EQ(inFile("Money"), 200);
  EXPECT_EQ(inFile("Name"), 2);
  EXPECT_EQ(inFile("Level"), 3);

  LogCapture log;
  {
    SettingsStore::Batch batch(store);
    store.SetInt("Money", 300);
    store.SetInt("Level", 4);
    disk.SetFull(true);
  }
  disk.SetFull(false);
  EXPECT_EQ(StoreLines(log), 1);
  EXPECT_TRUE(log.Contains("could not save \"Level\", \"Money\": database or disk is full"));
  EXPECT_EQ(store.GetInt("Money"), 300);
  EXPECT_EQ(store.GetInt("Level"), 4);
  EXPECT_EQ(inFile("Money"), 200);
  EXPECT_EQ(inFile("Level"), 3);

  store.SetInt("After", 1);  // and the store writes on
  EXPECT_EQ(inFile("After"), 1);
}

void WriteOldStore(const fs::path& file) {
  SettingsStore store(file);
  store.SetInt("Money", 100);
  store.SetString("Name", "Old");
}

enum class Outcome {
  kMovedAside,     // the old bytes sit under settings.db.corrupt-*, a new file takes their place
  kLeftUntouched,  // the file is byte for byte as before
  kOldValuesKept,  // the file still answers with the values from before the fault
  kOldValuesOnly,  // the same, and nothing of the faulty session reached it
};

enum class Disk {
  kFine,
  kFullLater,   // the first write of the session hits a full disk
  kFullAtStart, // the disk is full before the game starts
  kReadOnly,    // the folder and the file cannot be written
  kLocked,      // another game holds the write lock for longer than the store waits
};

// Another connection holding the file's write lock while alive.
class WriteLock {
 public:
  explicit WriteLock(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~WriteLock() {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  sqlite3* db = nullptr;
};

struct FaultCase {
  const char* name;
  void (*make_file)(const fs::path& file);
  Disk disk;
  Outcome outcome;
  bool persistent;
  const char* logged;
};

// A database some other program made, with a table of its own.
void WriteForeignDatabase(const fs::path& file, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  const std::string sql = "CREATE TABLE tracks(title TEXT, seconds INTEGER);"
                          "INSERT INTO tracks VALUES('Road Song', 200);"
                          "PRAGMA user_version = " + std::to_string(version) + ";";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

const FaultCase kFaults[] = {
    {"garbage",
     [](const fs::path& f) {
       std::ofstream out(f, std::ios::binary);
       for (int i = 0; i < 300; ++i) out << "this is not a settings file\n";
     },
     Disk::kFine, Outcome::kMovedAside, true, "moved aside to"},
    {"cut in half",
     [](const fs::path& f) {
       WriteOldStore(f);
       fs::resize_file(f, fs::file_size(f) / 2);
     },
     Disk::kFine, Outcome::kMovedAside, true, "moved aside to"},
    {"cut to one byte",  // SQLite alone would take this for a new database and write over it
     [](const fs::path& f) {
       WriteOldStore(f);
       fs::resize_file(f, 1);
     },
     Disk::kFine, Outcome::kMovedAside, true, "moved aside to"},
    {"written by a newer build",
     [](const fs::path& f) {
       WriteOldStore(f);
       QueryInt(f, "PRAGMA user_version = 2");
     },
     Disk::kFine, Outcome::kLeftUntouched, false, "newer build"},
    {"full disk", WriteOldStore, Disk::kFullLater, Outcome::kOldValuesKept, true,
     "could not save \"Money\": database or disk is full"},
    // Stamping or switching these to WAL before moving them aside would change their bytes.
    {"another program's database", [](const fs::path& f) { WriteForeignDatabase(f, 0); }, Disk::kFine,
     Outcome::kMovedAside, true, "without a schema version, holding 1 tables"},
    {"another program's database of our version", [](const fs::path& f) { WriteForeignDatabase(f, 1); },
     Disk::kFine, Outcome::kMovedAside, true, "no such table: settings"},
    {"full disk at start", WriteOldStore, Disk::kFullAtStart, Outcome::kOldValuesOnly, false,
     "2 settings loaded read-only, changes are kept in memory"},
    {"read-only folder", WriteOldStore, Disk::kReadOnly, Outcome::kLeftUntouched, false,
     "2 settings loaded read-only, changes are kept in memory"},
    {"held by another game", WriteOldStore, Disk::kLocked, Outcome::kOldValuesOnly, false,
     "taking the write lock: database is locked"},
    {"shared memory file is a folder",
     [](const fs::path& f) {
       WriteOldStore(f);
       fs::create_directory(f.string() + "-shm");
     },
     Disk::kFine, Outcome::kOldValuesOnly, false, "settings.db-shm is a folder, not a file"},
};

// Two games on one save folder: each sees the other's commits before it
// reads or writes, so a read that feeds a write builds on the other's
// value instead of writing back a stale copy; a batch looks once, at its
// start; a write the file refused stays in memory across a reload.
TEST_F(SettingsStoreTest, TwoGamesOnOneFileBuildOnEachOthersWrites) {
  FullDiskVfs disk;
  SettingsStore a(file);
  SettingsStore b(file);  // already running when a writes
  ASSERT_TRUE(a.Persistent() && b.Persistent());
  EXPECT_EQ(b.GetInt("TotalCash"), 0);

  a.SetInt("TotalCash", 5000);
  b.SetInt("TotalCash", b.GetInt("TotalCash") + 1700);  // a level's reward
  EXPECT_EQ(a.GetInt("TotalCash"), 6700);
  EXPECT_EQ(QueryInt(file, "SELECT int_value FROM settings WHERE key = 'TotalCash'"), 6700);

  // Different keys: both keep every write, texts too.
  a.SetInt("A1", 1);
  b.SetString("B1", "two");
  a.SetInt("A2", 3);
  EXPECT_EQ(b.GetInt("A1"), 1);
  EXPECT_EQ(b.GetInt("A2"), 3);
  EXPECT_TRUE(b.HasKey("A2"));
  EXPECT_EQ(a.GetString("B1"), "two");
  EXPECT_TRUE(a.IsText("B1"));

  {
    SettingsStore::Batch batch(b);
    b.SetInt("Mark", b.GetInt("TotalCash") > 0 ? 1 : 0);
    a.SetInt("TotalCash", 7000);
    EXPECT_EQ(b.GetInt("TotalCash"), 6700);  // the batch saw the file as it began
  }
  EXPECT_EQ(b.GetInt("TotalCash"), 7000);
  EXPECT_EQ(a.GetInt("Mark"), 1);

  LogCapture log;
  disk.SetFull(true);
  b.SetInt("Money", 300);  // refused: holds for b's session only
  disk.SetFull(false);
  a.SetInt("Other", 9);
  EXPECT_EQ(b.GetInt("Other"), 9);
  EXPECT_EQ(b.GetInt("Money"), 300);
  EXPECT_EQ(a.GetInt("Money"), 0);
  b.SetInt("Money", 400);  // goes in now, and a sees it
  EXPECT_EQ(a.GetInt("Money"), 400);
  a.SetInt("Other", 10);
  EXPECT_EQ(b.GetInt("Money"), 400);
  EXPECT_EQ(b.GetInt("Other"), 10);
  EXPECT_EQ(StoreLines(log), 1);
}

// A counter's read, change and write are one step: another game that adds
// to the same key at that very moment (here, while the change is being
// worked out) waits for the step's commit and then builds on it. With a
// read and a separate write, its commit would land in between and be
// written over.
TEST_F(SettingsStoreTest, AnotherGameAddingInTheMiddleOfAnUpdateBuildsOnIt) {
  SettingsStore a(file);
  SettingsStore b(file);
  ASSERT_TRUE(a.Persistent() && b.Persistent());
  a.SetInt("TotalCash", 1000);
  std::atomic<bool> bStarted = false, bDone = false;
  int32_t bSaw = 0;
  std::thread other;
  const int32_t aSaw = a.UpdateInt("TotalCash", [&](int32_t coins) {
    EXPECT_EQ(coins, 1000);
    // The other game adds its reward now, between this read and its write.
    other = std::thread([&] {
      bStarted = true;
      bSaw = b.AddInt("TotalCash", 300);
      bDone = true;
    });
    while (!bStarted) std::this_thread::yield();
    // Long enough for b to commit, were it not held off.
    for (int n = 0; n < 30 && !bDone; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(bDone) << "b committed inside a's step";
    return coins + 200;
  });
  other.join();
  EXPECT_EQ(aSaw, 1200);
  EXPECT_EQ(bSaw, 1500);
  EXPECT_EQ(a.GetInt("TotalCash"), 1500);
  EXPECT_EQ(QueryInt(file, "SELECT int_value FROM settings WHERE key = 'TotalCash'"), 1500);
}

// Two real processes adding to one balance as fast as they can: every
// addition is kept.
TEST_F(SettingsStoreTest, TwoProcessesAddingToOneBalanceKeepEveryAddition) {
  constexpr int kAdds = 150;
  {
    SettingsStore store(file);
    ASSERT_TRUE(store.Persistent());
    store.SetInt("TotalCash", 0);
  }
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int who = 0; who < 2; ++who) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      SettingsStore store(file);
      char start = 0;
      if (!store.Persistent() || read(go[0], &start, 1) != 0) _exit(1);  // both start at the pipe's close
      for (int n = 0; n < kAdds; ++n) store.AddInt("TotalCash", who == 0 ? 1 : 1000);
      _exit(0);
    }
    children.push_back(child);
  }
  close(go[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both have opened the store
  close(go[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(QueryInt(file, "SELECT int_value FROM settings WHERE key = 'TotalCash'"), kAdds * 1001);
  SettingsStore reopened(file);
  EXPECT_EQ(reopened.GetInt("TotalCash"), kAdds * 1001);
}

// UpdateInt and AddInt give what a read and a write would, in memory and on
// a file: sums stop at the 32-bit limits, a missing key or a text counts as
// 0, an unchanged value writes nothing, a batch holds the write back, and a
// write the disk refuses holds in memory with one log line.
TEST_F(SettingsStoreTest, UpdatesAddLikeAReadAndAWrite) {
  struct Case {
    const char* name;
    std::optional<int32_t> before;  // none: missing
    int64_t amount;
    int32_t after;
  } cases[] = {
      {"missing", std::nullopt, 200, 200},
      {"add", 1000, 1700, 2700},
      {"spend", 1000, -1000, 0},
      {"to the top", INT32_MAX - 5, 100, INT32_MAX},
      {"to the bottom", INT32_MIN + 5, -100, INT32_MIN},
      {"past both", 7, static_cast<int64_t>(INT32_MAX) * 4, INT32_MAX},
  };
  SettingsStore memory;
  SettingsStore onFile(file);
  ASSERT_TRUE(onFile.Persistent());
  for (SettingsStore* store : {&memory, &onFile}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.before) store->SetInt(c.name, *c.before);
      EXPECT_EQ(store->AddInt(c.name, c.amount), c.after);
      EXPECT_EQ(store->GetInt(c.name), c.after);
    }
  }
  for (const Case& c : cases)
    EXPECT_EQ(QueryInt(file, ("SELECT int_value FROM settings WHERE key = '" + std::string(c.name) + "'").c_str()),
              c.after)
        << c.name;

  onFile.SetString("Text", "12");
  EXPECT_EQ(onFile.AddInt("Text", 5), 5);  // a text reads as 0, as GetInt has it
  EXPECT_EQ(QueryInt(file, "SELECT kind FROM settings WHERE key = 'Text'"), 0);
  EXPECT_EQ(onFile.UpdateInt("Absent", [](int32_t v) { return v; }), 0);
  EXPECT_TRUE(onFile.HasKey("Absent"));  // written once, as a SetInt of 0 would
  const sqlite3_int64 changes = QueryInt(file, "PRAGMA data_version");
  int calls = 0;
  EXPECT_EQ(onFile.UpdateInt("add", [&](int32_t v) { ++calls; return v; }), 2700);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(QueryInt(file, "PRAGMA data_version"), changes);

  {
    SettingsStore::Batch batch(onFile);
    onFile.AddInt("add", 1);
    EXPECT_EQ(onFile.GetInt("add"), 2701);
    EXPECT_EQ(QueryInt(file, "SELECT int_value FROM settings WHERE key = 'add'"), 2700);
  }
  EXPECT_EQ(QueryInt(file, "SELECT int_value FROM settings WHERE key = 'add'"), 2701);
}

TEST_F(SettingsStoreTest, AnUpdateTheDiskRefusesHoldsInMemoryAndSaysSo) {
  FullDiskVfs disk;
  SettingsStore store(file);
  ASSERT_TRUE(store.Persistent());
  store.SetInt("TotalCash", 100);
  LogCapture log;
  disk.SetFull(true);
  EXPECT_EQ(store.AddInt("TotalCash", 50), 150);
  disk.SetFull(false);
  EXPECT_EQ(StoreLines(log), 1);
  EXPECT_TRUE(log.Contains("could not save \"TotalCash\"")) << ::testing::PrintToString(log.Lines());
  EXPECT_EQ(store.GetInt("TotalCash"), 150);
  EXPECT_EQ(QueryInt(file, "SELECT int_value FROM settings WHERE key = 'TotalCash'"), 100);
  EXPECT_EQ(store.AddInt("TotalCash", 1), 151);  // in now
  EXPECT_EQ(QueryInt(file, "SELECT int_value FROM settings WHERE key = 'TotalCash'"), 151);
  EXPECT_EQ(StoreLines(log), 1);
}

// Another game holding the file past the wait (a stalled disk under its
// commit): what it held off is saved with the next save that gets through,
// or at close; nothing is lost. Each refusal here waits the full wait.
TEST_F(SettingsStoreTest, SavesAnotherGameHeldOffGoInLaterOrAtClose) {
  const auto stored = [&](const std::string& key) {
    return QueryInt(file, ("SELECT int_value FROM settings WHERE key = '" + key + "'").c_str());
  };
  LogCapture log;
  {
    SettingsStore store(file);
    ASSERT_TRUE(store.Persistent());
    store.SetInt("TotalCash", 100);
    {
      WriteLock other(file);
      store.SetInt("Level", 3);           // a single write
      store.AddInt("TotalCash", 700);     // a read-change-write
    }
    EXPECT_TRUE(log.Contains("could not save \"Level\": database is locked")) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("another game holds the file; tried again with this game's next save"));
    EXPECT_EQ(stored("Level"), -1);
    EXPECT_EQ(stored("TotalCash"), 100);
    EXPECT_EQ(store.GetInt("TotalCash"), 800);  // held for the session meanwhile

    store.SetInt("Sound", 1);  // gets through, and takes the held-off ones with it
    EXPECT_EQ(stored("Sound"), 1);
    EXPECT_EQ(stored("Level"), 3);
    EXPECT_EQ(stored("TotalCash"), 800);
    EXPECT_TRUE(log.Contains("saved \"Level\", \"TotalCash\" now that the other game has let go of the file"));

    WriteLock other(file);
    SettingsStore::Batch batch(store);  // ends before the lock does
    store.AddInt("TotalCash", 50);
    store.SetString("Name", "Jo");
  }
  EXPECT_EQ(stored("TotalCash"), 850);  // saved at close
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM settings WHERE key = 'Name' AND text_value = 'Jo'"), 1);
  EXPECT_EQ(StoreLines(log), 5) << ::testing::PrintToString(log.Lines());
}

TEST_F(SettingsStoreTest, FaultsKeepOldDataLogOnceAndCarryOn) {
  int index = 0;
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / std::to_string(index++);
    const fs::path path = folder / "settings.db";
    fs::create_directories(folder);
    c.make_file(path);
    const std::string before = ReadBytes(path);
    ASSERT_FALSE(before.empty());

    const bool old_values_load =
        c.outcome == Outcome::kOldValuesKept || c.outcome == Outcome::kOldValuesOnly || c.disk == Disk::kReadOnly;
    LogCapture log;
    {
      std::optional<FullDiskVfs> disk;  // outlives the store's connection
      if (c.disk == Disk::kFullLater) disk.emplace(FullDiskVfs::From::kLater);
      if (c.disk == Disk::kFullAtStart) disk.emplace(FullDiskVfs::From::kStart);
      if (c.disk == Disk::kReadOnly) disk.emplace(FullDiskVfs::From::kReadOnly);
      std::optional<WriteLock> lock;
      if (c.disk == Disk::kLocked) lock.emplace(path);
      SettingsStore store(path);
      lock.reset();  // free again, but this session stays in memory as it said
      EXPECT_EQ(store.Persistent(), c.persistent);
      EXPECT_EQ(store.Trouble().empty(), c.persistent);
      if (old_values_load) {
        ASSERT_EQ(store.GetInt("Money"), 100);
        EXPECT_EQ(store.GetString("Name"), "Old");
        if (c.disk == Disk::kFullLater) disk->SetFull(true);
        store.SetInt("Money", 999);
        if (c.disk == Disk::kFullLater) disk->SetFull(false);
        EXPECT_EQ(store.GetInt("Money"), 999);  // held in memory
      } else {
        EXPECT_FALSE(store.HasKey("Money"));
      }
      store.SetString("After", "yes");
      EXPECT_EQ(store.GetString("After"), "yes");
    }
    EXPECT_EQ(StoreLines(log), 1);
    EXPECT_TRUE(log.Contains(c.logged));

    switch (c.outcome) {
      case Outcome::kMovedAside: {
        std::vector<std::string> aside;
        for (const auto& name : FileNames(folder))
          if (name.starts_with("settings.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            aside.push_back(name);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(folder / aside[0]), before);
        EXPECT_TRUE(log.Contains(aside[0]));
        SettingsStore reopened(path);
        EXPECT_EQ(reopened.GetString("After"), "yes");
        break;
      }
      case Outcome::kLeftUntouched:
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(FileNames(folder), std::vector<std::string>{"settings.db"});
        break;
      case Outcome::kOldValuesKept: {
        SettingsStore reopened(path);
        EXPECT_EQ(reopened.GetInt("Money"), 100);
        EXPECT_EQ(reopened.GetString("Name"), "Old");
        EXPECT_EQ(reopened.GetString("After"), "yes");  // writes work again once there is room
        break;
      }
      case Outcome::kOldValuesOnly: {
        SettingsStore reopened(path);
        EXPECT_EQ(reopened.GetInt("Money"), 100);
        EXPECT_EQ(reopened.GetString("Name"), "Old");
        EXPECT_FALSE(reopened.HasKey("After"));
        break;
      }
    }
  }
}

}  // namespace
}  // namespace engine
