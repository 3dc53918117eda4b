// Settings store: an in-memory map mirrored, write by write, into one
// SQLite table. Trouble with the file is logged and the game carries on
// with what it has in memory.
#include "engine/settings_store.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>

#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// The kind column: which value column of the row is meant.
constexpr int kIntKind = 0;
constexpr int kTextKind = 1;

// A non-empty SQLite file holds at least one page of 512 bytes or more.
// SQLite takes some shorter files for a new database and would write over
// them, so those are caught before SQLite sees them.
constexpr std::uintmax_t kSmallestDatabase = 512;

// A second connection (another game window) gets a moment before a write fails.
constexpr int kBusyTimeoutMs = 2000;

// Another game holds the file: what was refused can go in once it lets go.
bool HeldByAnother(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// "A", "B" for a log line.
std::string Quoted(const std::set<std::string, std::less<>>& keys) {
  std::string names;
  for (const std::string& key : keys) names += fmt::format("{}\"{}\"", names.empty() ? "" : ", ", key);
  return names;
}

// SQLite's own timeout looks again after longer and longer sleeps (100 ms
// after the first few): another game that saves every few frames then has
// the file again each time this one looks, and the wait runs out while the
// file was free most of the time. A look every millisecond gets in at the
// other game's first pause.
int WaitForTheFile(void* since, int count) {
  auto& first = *static_cast<std::chrono::steady_clock::time_point*>(since);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) first = now;
  if (now - first >= std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

struct Finalizer {
  // finalize repeats the error of the last step, which was handled there.
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

std::string Describe(sqlite3* db, int rc) {
  // errmsg names the failure more precisely than the code alone.
  return fmt::format("{} (SQLite code {})", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// An empty string_view may carry a null pointer, which SQLite would store as NULL.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
}

// Runs a query that answers with at least one row and hands its first row to read.
template <typename Read>
int QueryRow(sqlite3* db, const char* sql, Read&& read) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Statement statement(raw);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(raw);
  if (rc == SQLITE_DONE) return SQLITE_ERROR;
  if (rc != SQLITE_ROW) return rc;
  read(raw);
  return SQLITE_OK;
}

void ReportException(const fs::path& path, std::exception_ptr error) noexcept {
  try {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    LogError("store", path.string(), fmt::format("internal error: {}", what));
  } catch (...) {
    // Out of memory even for the log line: nothing left to do but go on.
  }
}

// Only memory exhaustion can throw in here; the game then gets the same
// neutral value as for a missing key instead of an exception.
template <typename Body>
auto Guarded(const fs::path& path, Body&& body) noexcept {
  using Result = decltype(body());
  try {
    return body();
  } catch (...) {
    ReportException(path, std::current_exception());
  }
  if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace

SettingsStore::SettingsStore(const fs::path& file) {
  Guarded(file, [&] {
    path = file;
    OpenFile();
  });
  // Out of memory halfway through opening: better in memory than half open.
  if (db && !eraseAll) Guarded(file, [&] { Close(); });
}

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() {
  Guarded(path, [&] {
    SaveHeldOff();  // a last try before the game ends
    if (!heldOff.empty())
      LogError("store", path.string(),
               fmt::format("could not save {} before closing: another game still holds the file", Quoted(heldOff)));
    Close();
  });
}

int32_t SettingsStore::GetInt(std::string_view key) const {
  CatchUp();
  const auto it = values.find(key);
  if (it == values.end()) return 0;
  const auto* number = std::get_if<int32_t>(&it->second);
  return number ? *number : 0;
}

void SettingsStore::SetInt(std::string_view key, int32_t value) {
  Guarded(path, [&] { Write(key, value); });
}

std::string SettingsStore::GetString(std::string_view key) const {
  return Guarded(path, [&] {
    CatchUp();
    const auto it = values.find(key);
    if (it == values.end()) return std::string();
    const auto* text = std::get_if<std::string>(&it->second);
    return text ? *text : std::string();
  });
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  Guarded(path, [&] { Write(key, std::string(value)); });
}

bool SettingsStore::HasKey(std::string_view key) const {
  CatchUp();
  return values.find(key) != values.end();
}

bool SettingsStore::IsText(std::string_view key) const {
  CatchUp();
  auto it = values.find(key);
  return it != values.end() && std::holds_alternative<std::string>(it->second);
}

void SettingsStore::DeleteAll() {
  Guarded(path, [&] {
    values.clear();
    batched.clear();
    unsaved.clear();
    heldOff.clear();
    if (!db) return;
    int rc = sqlite3_step(eraseAll);
    const std::string error = rc == SQLITE_DONE ? std::string() : Describe(db, rc);
    sqlite3_reset(eraseAll);  // repeats the step's code, handled below
    if (!error.empty())
      LogError("store", path.string(),
               fmt::format("could not clear the file: {}; the old settings return next start", error));
  });
}

void SettingsStore::Write(std::string_view key, Value value) {
  CatchUp();
  // Memory first: a write the file refuses still holds for this session.
  auto it = values.find(key);
  if (it == values.end())
    it = values.emplace(std::string(key), std::move(value)).first;
  else
    it->second = std::move(value);
  if (!db) return;
  if (batchDepth > 0) {
    batched.emplace(key);
    return;
  }
  if (const int rc = Upsert(key, it->second); rc != SQLITE_OK) {
    Refused({std::string(key)}, rc);
    return;
  }
  Saved(it->first);
  SaveHeldOff();
}

int SettingsStore::Upsert(std::string_view key, const Value& value) {
  // One row per key: the row takes the kind of the latest write.
  const auto* number = std::get_if<int32_t>(&value);
  int rc = BindText(upsert, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert, 2, number ? kIntKind : kTextKind);
  if (rc == SQLITE_OK) rc = number ? sqlite3_bind_int(upsert, 3, *number) : sqlite3_bind_null(upsert, 3);
  if (rc == SQLITE_OK) rc = number ? sqlite3_bind_null(upsert, 4) : BindText(upsert, 4, std::get<std::string>(value));
  if (rc == SQLITE_OK) rc = sqlite3_step(upsert);
  // Both repeat the step's code at most; the bound key must not outlive this call.
  sqlite3_reset(upsert);
  sqlite3_clear_bindings(upsert);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SettingsStore::Saved(std::string_view key) {
  if (const auto it = unsaved.find(key); it != unsaved.end()) unsaved.erase(it);
  if (const auto it = heldOff.find(key); it != heldOff.end()) heldOff.erase(it);
}

void SettingsStore::Refused(const std::set<std::string, std::less<>>& keys, int rc) {
  const std::string error = Describe(db, rc);
  // All or none: what did not go in is taken back whole (SQLite may have done so already).
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  unsaved.insert(keys.begin(), keys.end());
  const bool later = HeldByAnother(rc);
  if (later) heldOff.insert(keys.begin(), keys.end());
  LogError("store", path.string(),
           fmt::format("could not save {}: {}; {}", Quoted(keys), error,
                       later ? "another game holds the file; tried again with this game's next save"
                       : keys.size() == 1 ? "the new value holds for this session only"
                                          : "the new values hold for this session only"));
}

void SettingsStore::SaveHeldOff() {
  if (heldOff.empty() || !db || batchDepth > 0 || !sqlite3_get_autocommit(db)) return;
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (auto key = heldOff.begin(); rc == SQLITE_OK && key != heldOff.end(); ++key)
    if (const auto it = values.find(*key); it != values.end()) rc = Upsert(*key, it->second);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (HeldByAnother(rc)) {  // still held: the next save tries again
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return;
  }
  const auto keys = std::exchange(heldOff, {});
  if (rc != SQLITE_OK) {
    Refused(keys, rc);
    return;
  }
  for (const std::string& key : keys) unsaved.erase(key);
  LogError("store", path.string(), fmt::format("saved {} now that the other game has let go of the file", Quoted(keys)));
}

SettingsStore::Batch::~Batch() {
  if (--store.batchDepth > 0) return;
  store.batchCaughtUp = false;
  Guarded(store.path, [&] { store.CommitBatch(); });
}

void SettingsStore::CommitBatch() {
  if (batched.empty()) return;  // Write keeps nothing back without a file
  const auto keys = std::exchange(batched, {});
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (auto key = keys.begin(); rc == SQLITE_OK && key != keys.end(); ++key)
    if (const auto it = values.find(*key); it != values.end()) rc = Upsert(*key, it->second);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Refused(keys, rc);
    return;
  }
  for (const std::string& key : keys) Saved(key);
  SaveHeldOff();
}

void SettingsStore::OpenFile() {
  const std::string name = path.string();
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) {
    trouble = fmt::format("cannot create its folder ({}); settings are kept in memory this session", ec.message());
    LogError("store", name, trouble);
    return;
  }
  // SQLite takes a companion it cannot open for a read-only one and only
  // fails at the first write; named here so the log says what is wrong.
  std::string companion_folder;
  for (const char* suffix : {"-wal", "-shm"})
    if (fs::is_directory(name + suffix, ec)) companion_folder = fmt::format("{}{} is a folder, not a file; ", name, suffix);
  // A WAL with frames in it holds commits that are not in the main file yet.
  const auto wal_size = fs::file_size(name + "-wal", ec);
  const bool wal_has_commits = !ec && wal_size > 0;

  // Another game starting at the same moment may hold the file for a moment
  // (creating it, switching it to WAL): the whole opening is retried for as
  // long as a single write would wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  bool moved_aside = false;
  for (;;) {
    std::string detail;
    values.clear();
    const Opened opened = TryOpen(detail);
    if (opened == Opened::kReady) return;
    if (opened == Opened::kNewer && wal_has_commits) {
      // Closing would checkpoint the newer build's WAL into its file; leave that to it.
      const int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
      if (rc != SQLITE_OK) LogError("store", name, fmt::format("cannot keep its WAL as it is: {}", Describe(db, rc)));
    }
    Close();
    if (opened == Opened::kBusy && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    switch (opened) {
      case Opened::kReady:
        return;
      case Opened::kReadOnly:
        trouble = fmt::format("cannot be written ({}); {} settings loaded, changes are kept in memory this session",
                              detail, values.size());
        LogError("store", name, trouble);
        return;
      case Opened::kNewer:
        values.clear();
        trouble = fmt::format(
            "{}; the file is left untouched for that build, settings are kept in memory this session", detail);
        LogError("store", name, trouble);
        return;
      case Opened::kBusy:
      case Opened::kFailed: {
        // A read-only folder or a full disk: what the file holds still counts.
        std::string reading;
        values.clear();
        const Opened loaded = LoadReadOnly(reading);
        if (loaded == Opened::kReadOnly)
          trouble = fmt::format("{}cannot be written ({}); {} settings loaded read-only, changes are kept in memory "
                                "this session",
                                companion_folder, detail, values.size());
        else if (loaded == Opened::kNewer)
          trouble = fmt::format("{}; the file is left untouched for that build, settings are kept in memory this session",
                                reading);
        else
          trouble = fmt::format("{}cannot open ({}; reading it: {}); settings are kept in memory this session",
                                companion_folder, detail, reading);
        if (loaded != Opened::kReadOnly) values.clear();
        LogError("store", name, trouble);
        return;
      }
      case Opened::kUnreadable:
        values.clear();
        if (moved_aside) {
          trouble = fmt::format("new file unreadable too ({}); settings are kept in memory this session", detail);
          LogError("store", name, trouble);
          return;
        }
        if (!MoveAside(detail)) return;
        moved_aside = true;
        break;
    }
  }
}

SettingsStore::Opened SettingsStore::LoadReadOnly(std::string& detail) {
  // Read-only first, which still sees commits waiting in a WAL; then as an
  // unchanging file, which needs no shared memory beside it (a folder that
  // refuses new files, a full disk).
  for (const bool immutable : {false, true}) {
    // A URI takes the path with '?', '#' and '%' escaped.
    std::string uri = "file:";
    for (const char c : path.native()) {
      if (c == '?' || c == '#' || c == '%')
        uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
      else
        uri += c;
    }
    uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_int64 version = 0;
    if (rc == SQLITE_OK)
      rc = QueryRow(db, "PRAGMA user_version", [&](sqlite3_stmt* row) { version = sqlite3_column_int64(row, 0); });
    if (rc == SQLITE_OK && version > kSchemaVersion) {
      detail = fmt::format("written by a newer build (schema version {}, this build knows {})", version,
                           kSchemaVersion);
      Close();
      return Opened::kNewer;
    }
    if (rc == SQLITE_OK && version > 0) rc = Load();
    if (rc == SQLITE_OK) {
      Close();
      return Opened::kReadOnly;
    }
    detail = Describe(db, rc);
    values.clear();
    Close();
  }
  return Opened::kFailed;
}

SettingsStore::Opened SettingsStore::TryOpen(std::string& detail) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec && size > 0 && size < kSmallestDatabase) {
    detail = fmt::format("{} bytes, shorter than any database", size);
    return Opened::kUnreadable;
  }

  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    detail = Describe(db, rc);
    return HeldByAnother(rc) ? Opened::kBusy : Opened::kFailed;
  }
  // Garbage and damage show up as NOTADB or CORRUPT at whichever step first
  // reads that part of the file; anything else may be passing (a full disk,
  // a lock), so the file is only moved aside for those two.
  auto failed = [&](int code, std::string_view doing) {
    detail = fmt::format("{}: {}", doing, Describe(db, code));
    if (HeldByAnother(code)) return Opened::kBusy;
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Opened::kUnreadable : Opened::kFailed;
  };
  if ((rc = sqlite3_extended_result_codes(db, 1)) != SQLITE_OK) return failed(rc, "setting up");
  if ((rc = sqlite3_busy_handler(db, WaitForTheFile, &busySince)) != SQLITE_OK) return failed(rc, "setting up");
  // SQLite falls back to reading when the file refuses writes.
  const bool read_only = sqlite3_db_readonly(db, "main") == 1;

  // Nothing is written before the file is known to be ours: a newer build's
  // file stays as it is, and a file that is moved aside leaves as it came.
  // One read transaction: another game creating the file at this moment is
  // seen either not at all or whole.
  if ((rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc, "reading");
  sqlite3_int64 version = 0;
  rc = QueryRow(db, "PRAGMA user_version", [&](sqlite3_stmt* row) { version = sqlite3_column_int64(row, 0); });
  if (rc != SQLITE_OK) return failed(rc, "reading the schema version");
  if (version > kSchemaVersion) {
    detail = fmt::format("written by a newer build (schema version {}, this build knows {})", version, kSchemaVersion);
    return Opened::kNewer;
  }
  std::string integrity;
  rc = QueryRow(db, "PRAGMA integrity_check", [&](sqlite3_stmt* row) { integrity = ColumnText(row, 0); });
  if (rc != SQLITE_OK) return failed(rc, "checking integrity");
  if (integrity != "ok") {
    detail = fmt::format("integrity check: {}", integrity);
    return Opened::kUnreadable;
  }
  if (version == 0) {
    // Version 0 is a new file, or a database of something else.
    sqlite3_int64 objects = 0;
    rc = QueryRow(db, "SELECT count(*) FROM sqlite_master", [&](sqlite3_stmt* row) { objects = sqlite3_column_int64(row, 0); });
    if (rc != SQLITE_OK) return failed(rc, "reading the schema");
    if (objects > 0) {
      detail = fmt::format("a database without a schema version, holding {} tables and indexes of its own", objects);
      return Opened::kUnreadable;
    }
  } else {
    rc = Load();
    // A missing table or column in a current-version file: not a store of ours.
    if ((rc & 0xff) == SQLITE_ERROR) {
      detail = fmt::format("loading: {}", Describe(db, rc));
      return Opened::kUnreadable;
    }
    if (rc != SQLITE_OK) return failed(rc, "loading");
  }

  if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc, "reading");

  if (read_only) {
    detail = "read-only";
    return Opened::kReadOnly;
  }

  // WAL: a commit is one append to the log, and a kill mid-write leaves the
  // main file whole. synchronous=FULL syncs the log on every commit. NORMAL
  // would already survive a killed game (the commit sits in the OS cache),
  // but a power cut or kernel crash could still drop the last settings
  // changed. They change a few times per session, so the sync per write
  // (about 0.2 ms against 0.06 ms with NORMAL in the store benchmark) is cheap.
  std::string mode;
  rc = QueryRow(db, "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* row) { mode = ColumnText(row, 0); });
  if (rc != SQLITE_OK) return failed(rc, "switching to WAL");
  if (mode != "wal")  // e.g. no shared memory on this file system; FULL still keeps commits durable
    LogError("store", path.string(), fmt::format("runs in {} journal mode, WAL is not available", mode));
  if ((rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return failed(rc, "setting synchronous");

  // The table and the version arrive together so no half-made store is ever
  // left behind. For a file of ours, taking the write lock once shows now
  // whether writes will reach it.
  // Another game may have made the file since it was read: what it holds
  // by now is loaded under the write lock.
  const std::string begin =
      version == 0 ? fmt::format("BEGIN IMMEDIATE;"
                                 "CREATE TABLE IF NOT EXISTS settings("
                                 "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER, "
                                 "text_value TEXT);"
                                 "PRAGMA user_version = {};",
                                 kSchemaVersion)
                   : std::string("BEGIN IMMEDIATE;");
  const char* doing = version == 0 ? "creating the table" : "taking the write lock";
  rc = sqlite3_exec(db, begin.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && version == 0) {
    rc = Load();
    doing = "loading";
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const Opened outcome = failed(rc, doing);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);  // fails harmlessly when nothing is open
    return outcome;
  }

  // Prepared once for the whole session. The data version is first read
  // at the first look, which reloads once: nothing slips in between.
  rc = sqlite3_prepare_v3(db,
                          "INSERT OR REPLACE INTO settings(key, kind, int_value, text_value) "
                          "VALUES(?1, ?2, ?3, ?4)",
                          -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
  if (rc != SQLITE_OK) return failed(rc, "preparing writes");
  rc = sqlite3_prepare_v3(db, "DELETE FROM settings", -1, SQLITE_PREPARE_PERSISTENT, &eraseAll, nullptr);
  if (rc != SQLITE_OK) return failed(rc, "preparing writes");
  rc = sqlite3_prepare_v3(db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &dataVersion, nullptr);
  if (rc != SQLITE_OK) return failed(rc, "preparing reads");
  return Opened::kReady;
}

int SettingsStore::Load() const {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM settings", -1, &raw, nullptr);
  Statement rows(raw);
  if (rc != SQLITE_OK) return rc;
  int skipped = 0;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    std::string key = ColumnText(raw, 0);
    const sqlite3_int64 kind = sqlite3_column_int64(raw, 1);
    const sqlite3_int64 number = sqlite3_column_int64(raw, 2);
    if (kind == kIntKind && sqlite3_column_type(raw, 2) == SQLITE_INTEGER && number >= INT32_MIN &&
        number <= INT32_MAX)
      values.insert_or_assign(std::move(key), static_cast<int32_t>(number));
    else if (kind == kTextKind)
      values.insert_or_assign(std::move(key), ColumnText(raw, 3));
    else
      ++skipped;  // edited by hand or by a tool: the game falls back to its default
  }
  if (rc != SQLITE_DONE) return rc;
  if (skipped > 0) LogError("store", path.string(), fmt::format("skipped {} settings it could not read", skipped));
  return SQLITE_OK;
}

int64_t SettingsStore::DataVersion() const {
  const int rc = sqlite3_step(dataVersion);
  const int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersion, 0) : -1;
  sqlite3_reset(dataVersion);  // repeats the step's code, handled by the -1
  return version;
}

void SettingsStore::CatchUp() const {
  // Inside a batch's own commit the connection holds the write lock: nobody else committed.
  if (!dataVersion || !sqlite3_get_autocommit(db)) return;
  if (batchDepth > 0 && std::exchange(batchCaughtUp, true)) return;
  const int64_t version = DataVersion();
  if (version < 0 || version == seenVersion) return;
  if (const int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    seenVersion = version;  // tried again at the next change, not at every read
    LogError("store", path.string(),
             fmt::format("could not reload what another game saved: {}; going on with this game's copy",
                         Describe(db, rc)));
    return;
  }
  ReloadIfChanged();
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void SettingsStore::ReloadIfChanged() const {
  // The version is read inside the same transaction as the rows, so a
  // commit landing after it is caught by the next look.
  const int64_t version = DataVersion();
  if (version < 0 || version == seenVersion) return;
  Guarded(path, [&] {
    // Loaded beside the old copy: a load that fails keeps what we had.
    std::map<std::string, Value, std::less<>> kept;
    kept.swap(values);
    const int rc = Load();
    if (rc != SQLITE_OK) {
      values.swap(kept);
      seenVersion = version;  // tried again at the next change, not at every read
      LogError("store", path.string(),
               fmt::format("could not reload what another game saved: {}; going on with this game's copy",
                           Describe(db, rc)));
      return;
    }
    // Writes the file refused never got there: they stay on top of the
    // reload, as they hold for this session. (A batch looks before its
    // first write, so it holds nothing back yet.)
    for (const std::string& key : unsaved)
      if (const auto it = kept.find(key); it != kept.end()) values.insert_or_assign(key, std::move(it->second));
    seenVersion = version;
  });
}

int32_t SettingsStore::AddInt(std::string_view key, int64_t amount) {
  return UpdateInt(key, [amount](int32_t value) {
    const int64_t sum = static_cast<int64_t>(value) + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  });
}

int32_t SettingsStore::UpdateInt(std::string_view key, const std::function<int32_t(int32_t)>& change) {
  return Guarded(path, [&]() -> int32_t {
    // The stored integer, and whether one is stored (a text counts as missing).
    const auto stored = [&]() -> std::pair<int32_t, bool> {
      const auto it = values.find(key);
      const auto* number = it == values.end() ? nullptr : std::get_if<int32_t>(&it->second);
      return {number ? *number : 0, number != nullptr};
    };
    // Without a file there is no other game; a batch commits its writes
    // together at its end, so the change joins it like any other write.
    if (!db || batchDepth > 0 || !sqlite3_get_autocommit(db)) {
      CatchUp();
      const auto [before, present] = stored();
      const int32_t after = change(before);
      if (!present || after != before) Write(key, after);
      return after;
    }
    // The write lock first, then the read: no other game can commit in
    // between. It waits for another game's commit as long as any write does.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Whatever happens below (even running out of memory), the transaction ends here.
    struct EndTransaction {
      sqlite3* db;
      ~EndTransaction() {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
    } end{db};
    if (rc == SQLITE_OK)
      ReloadIfChanged();
    else
      CatchUp();  // still read what the file holds; the change then stays in memory
    const auto [before, present] = stored();
    const int32_t after = change(before);
    if (present && after == before) return after;  // nothing to write; the lock is let go
    values.insert_or_assign(std::string(key), after);
    if (rc == SQLITE_OK) rc = Upsert(key, values.find(key)->second);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Refused({std::string(key)}, rc);
      return after;
    }
    Saved(key);
    SaveHeldOff();
    return after;
  });
}

bool SettingsStore::MoveAside(std::string_view reason) {
  const std::string name = path.string();
  const auto now = static_cast<long long>(std::time(nullptr));
  std::error_code ec;
  // Two bad files in the same second must not end up under one name.
  std::string aside = fmt::format("{}.corrupt-{}", name, now);
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
    aside = fmt::format("{}.corrupt-{}-{}", name, now, n);

  fs::rename(path, aside, ec);
  if (ec) {
    LogError("store", name,
             fmt::format("not a readable settings store ({}) and cannot be moved aside ({}); left as it is, "
                         "settings are kept in memory this session",
                         reason, ec.message()));
    return false;
  }
  // Companions left behind would be replayed into the new file, so they go along.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string companion = name + suffix;
    if (!fs::exists(companion, ec)) continue;
    fs::rename(companion, aside + suffix, ec);
    if (ec) {
      LogError("store", name,
               fmt::format("not a readable settings store ({}); moved aside to {}, but not its {} ({}); "
                           "settings are kept in memory this session",
                           reason, aside, companion, ec.message()));
      return false;
    }
  }
  LogError("store", name,
           fmt::format("not a readable settings store ({}); moved aside to {}, starting with empty settings", reason,
                       aside));
  return true;
}

void SettingsStore::Close() {
  // finalize repeats the last step's code, which was handled there.
  sqlite3_finalize(upsert);
  sqlite3_finalize(eraseAll);
  sqlite3_finalize(dataVersion);
  upsert = nullptr;
  eraseAll = nullptr;
  dataVersion = nullptr;
  if (!db) return;
  // The last connection to close folds the WAL back into the file.
  const int rc = sqlite3_close_v2(db);
  if (rc != SQLITE_OK) LogError("store", path.string(), fmt::format("closing: {}", Describe(db, rc)));
  db = nullptr;
}

}  // namespace engine
