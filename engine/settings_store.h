// The persistent key-value settings store: 32-bit integers and texts under
// text keys, kept in one SQLite file. Reads are served from memory; every
// write is committed before the call returns (write-through, WAL journal),
// so a crash or a kill right after a write loses nothing; a Batch commits
// its writes together when it ends. A file that is not a readable store is
// moved aside (unwritten) and the game starts with an empty store; a file
// that cannot be written is loaded read-only; a failing write is logged and
// the value stays in memory; one that another game held off past the wait
// is saved again with the next save that gets through, or at close. Another game on the same file is seen at once:
// every read and every write first asks SQLite whether another connection
// has committed since (PRAGMA data_version, no file read when nothing
// changed) and reloads the in-memory copy when one has, so one game never
// writes back the other's values from a stale copy. A counter that is
// read, changed and written (a coin balance) goes through UpdateInt or
// AddInt, which do all three inside one write transaction, so another
// game's commit cannot land between the read and the write.
// Depends on SQLite and engine/log.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
 public:
  // Opens or creates the store file; creates missing folders. Never throws.
  explicit SettingsStore(const std::filesystem::path& file);
  // A store that lives in memory only (nothing is written anywhere).
  SettingsStore();
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int32_t GetInt(std::string_view key) const;          // 0 when missing
  void SetInt(std::string_view key, int32_t value);
  std::string GetString(std::string_view key) const;   // "" when missing
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  // One read-change-write of an integer as a single step: `change` gets the
  // value stored now (0 when missing; re-read from the file under its write
  // lock, so it includes every other game's commit) and returns the value
  // to store. A result equal to the value already stored writes nothing.
  // Returns the value stored afterwards. Inside a Batch it joins the
  // batch's commit instead. A file that cannot be locked or written is
  // logged and the new value holds in memory, as for SetInt.
  int32_t UpdateInt(std::string_view key, const std::function<int32_t(int32_t)>& change);
  // UpdateInt adding `amount`, stopping at the 32-bit limits instead of
  // wrapping round. Returns the new value.
  int32_t AddInt(std::string_view key, int64_t amount);
  void DeleteAll();
  // True when the key holds a text (for tools that print any value).
  bool IsText(std::string_view key) const;

  // While a Batch lives, writes are served from memory at once and reach the
  // file together, in one commit (one sync), when the outermost Batch ends:
  // for a pass that writes several keys in the same frame. A crash before
  // the end loses the batch's writes, never part of them.
  class Batch {
   public:
    explicit Batch(SettingsStore& store) : store(store) { ++store.batchDepth; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SettingsStore& store;
  };

  // True while writes reach the file.
  bool Persistent() const { return db != nullptr; }
  // Why changes made this session will not be saved, when a file was asked
  // for and cannot be written; empty otherwise. Logged once at open.
  const std::string& Trouble() const { return trouble; }

  static constexpr int kSchemaVersion = 1;

 private:
  using Value = std::variant<int32_t, std::string>;
  enum class Opened { kReady, kReadOnly, kUnreadable, kNewer, kFailed, kBusy };

  void OpenFile();
  Opened TryOpen(std::string& detail);
  // Loads what a file that cannot be written holds: kReadOnly when loaded,
  // kNewer, or kFailed when it cannot be read either.
  Opened LoadReadOnly(std::string& detail);
  int Load() const;
  // Reloads the in-memory copy when another connection has committed since
  // this one last looked; writes the file refused stay on top.
  void CatchUp() const;
  // CatchUp's reload, inside a transaction the caller holds open.
  void ReloadIfChanged() const;
  int64_t DataVersion() const;
  bool MoveAside(std::string_view reason);
  void Close();
  void Write(std::string_view key, Value value);
  // Writes one key's row: SQLITE_OK when it is in, or SQLite's code.
  int Upsert(std::string_view key, const Value& value);
  // Bookkeeping after a key's latest value reached the file.
  void Saved(std::string_view key);
  // Ends the transaction a refused save had open, keeps the keys in memory
  // and logs why; keys another game held off are saved again later.
  void Refused(const std::set<std::string, std::less<>>& keys, int rc);
  // Saves, in one commit, what another game held off: after each save that
  // got through, and at close.
  void SaveHeldOff();
  // Commits the writes a batch held back, in one transaction.
  void CommitBatch();

  // The file's rows as last seen, plus this session's writes; mutable so
  // that a read can first catch up with another game's commits.
  mutable std::map<std::string, Value, std::less<>> values;
  mutable int64_t seenVersion = -1;  // none yet: the first look reloads once
  std::filesystem::path path;
  std::string trouble;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* eraseAll = nullptr;
  sqlite3_stmt* dataVersion = nullptr;
  int batchDepth = 0;
  mutable bool batchCaughtUp = false;  // this batch has looked once already
  std::set<std::string, std::less<>> batched;  // keys written since the batch began
  std::set<std::string, std::less<>> unsaved;  // keys whose latest value the file refused
  std::set<std::string, std::less<>> heldOff;  // those of them refused only because another game held the file
  std::chrono::steady_clock::time_point busySince;  // when the current wait for the file began
};

}  // namespace engine
