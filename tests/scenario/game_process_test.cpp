// The game as a process among others: signals from outside, a file-size
// limit, two games starting on one fresh store, and where its start-up
// lines go. The real binary, headless.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A running game whose stdout (and, unless dropped, stderr) comes through a pipe.
class Game {
 public:
  Game(const std::string& arguments, bool with_stderr = true, std::optional<rlim_t> file_size_limit = {}) {
    int ends[2];
    if (pipe(ends) != 0) return;
    const std::string command = std::string("exec '") + HAULWAY_BINARY + "' " + arguments +
                                (with_stderr ? " 2>&1" : " 2>/dev/null");
    pid = fork();
    if (pid == 0) {
      close(ends[0]);
      dup2(ends[1], STDOUT_FILENO);
      close(ends[1]);
      if (file_size_limit) {
        const rlimit limit{*file_size_limit, *file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    out = fdopen(ends[0], "r");
  }
  ~Game() {
    if (pid > 0 && !waited) {
      kill(pid, SIGKILL);
      Wait();
    }
    if (out) fclose(out);
  }

  // The next line of output, or nothing at its end.
  std::optional<std::string> Line() {
    std::array<char, 4096> buffer{};
    if (!out || !fgets(buffer.data(), buffer.size(), out)) return std::nullopt;
    std::string line = buffer.data();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    output += line + "\n";
    return line;
  }
  // Reads to the end and waits for the process; the wait status.
  int Wait() {
    while (Line()) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    waited = true;
    return status;
  }
  // As Wait, but a game still running after `limit` is killed (its status
  // then says so), so a game deaf to a signal fails the test instead of hanging it.
  int WaitAtMost(std::chrono::seconds limit) {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      const auto until = std::chrono::steady_clock::now() + limit;
      while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!done) kill(pid, SIGKILL);
    });
    const int status = Wait();
    done = true;
    watchdog.join();
    return status;
  }
  void Signal(int signal) { kill(pid, signal); }
  const std::string& Output() const { return output; }

 private:
  pid_t pid = -1;
  FILE* out = nullptr;
  bool waited = false;
  std::string output;
};

class GameProcess : public ::testing::Test {
 protected:
  GameProcess() : dir(fs::temp_directory_path() / ("haulway-game-process-" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~GameProcess() override { fs::remove_all(dir); }

  fs::path Script(const std::string& name, const std::string& text) {
    const fs::path file = dir / (name + ".script");
    std::ofstream(file) << text;
    return file;
  }
  std::string Headless(const fs::path& data, const fs::path& script) {
    return "--headless --seed 3 --data-dir '" + data.string() + "' --script '" + script.string() + "'";
  }

  fs::path dir;
};

struct QuitSignal {
  int signal;
  const char* name;
};

TEST_F(GameProcess, HangUpTerminateAndInterruptEndTheRunWithTheStoreClosed) {
  const fs::path script = Script("long", "set Money 5\nwait 86400\nstore Money\n");
  for (const QuitSignal& c : {QuitSignal{SIGHUP, "SIGHUP"}, QuitSignal{SIGTERM, "SIGTERM"}, QuitSignal{SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(c.name);
    const fs::path data = dir / c.name;
    Game game(Headless(data, script));
    for (std::optional<std::string> line; (line = game.Line());)
      if (line->find("set Money 5") != std::string::npos) break;
    ASSERT_TRUE(fs::exists(data / "settings.db-wal")) << game.Output();  // open, mid-wait
    game.Signal(c.signal);
    const int status = game.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself\n" << game.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0);  // as a window closed by its user
    EXPECT_NE(game.Output().find(std::string(c.name) + ": quitting"), std::string::npos) << game.Output();
    EXPECT_EQ(game.Output().find("store Money"), std::string::npos);  // the script did not go on
    // The last connection closed cleanly folds its WAL back and removes it.
    EXPECT_FALSE(fs::exists(data / "settings.db-wal"));
  }
}

TEST_F(GameProcess, ATerminationDuringTheAutopilotsDriveEndsTheRunAtOnce) {
  // The longest level's drive takes minutes of game time; the signal comes early in it.
  const fs::path script = Script("drive", "set TotalCash 5000\nautopilot\nstore TotalCash\n");
  const fs::path data = dir / "drive";
  Game game(Headless(data, script) + " --level 20");
  for (std::optional<std::string> line; (line = game.Line());)
    if (line->find("autopilot level 20: driving") != std::string::npos) break;
  game.Signal(SIGTERM);
  const int status = game.WaitAtMost(std::chrono::seconds(120));
  ASSERT_TRUE(WIFEXITED(status)) << "still driving, or ended by the signal itself\n" << game.Output();
  EXPECT_EQ(WEXITSTATUS(status), 0) << game.Output();
  EXPECT_NE(game.Output().find("SIGTERM: quitting"), std::string::npos) << game.Output();
  EXPECT_EQ(game.Output().find("gave up"), std::string::npos) << game.Output();
  EXPECT_EQ(game.Output().find("store TotalCash"), std::string::npos) << game.Output();  // the script did not go on
  EXPECT_EQ(game.Output().find("autopilot level 20: complete"), std::string::npos) << game.Output();
}

TEST_F(GameProcess, AFileSizeLimitFailsTheWriteInsteadOfKillingTheGame) {
  std::string text = "set Money 5\n";
  const std::string big(4000, 'x');
  for (int i = 0; i < 40; ++i) text += "set-text Big" + std::to_string(i) + " " + big + "\n";
  text += "store Money\n";
  Game game(Headless(dir / "data", Script("big", text)), true, rlim_t{64 * 1024});
  const int status = game.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << game.Output();
  EXPECT_EQ(WEXITSTATUS(status), 0) << game.Output();
  EXPECT_NE(game.Output().find("could not save \"Big"), std::string::npos) << game.Output();
  EXPECT_NE(game.Output().find("store Money = 5"), std::string::npos) << game.Output();
}

TEST_F(GameProcess, StartUpLinesOfAHeadlessRunAreStampedOnStdout) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA user_version = 9", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  Game game(Headless(data, Script("look", "store Money\n")), /*with_stderr=*/false);
  EXPECT_EQ(game.Wait(), 0);
  EXPECT_NE(game.Output().find("0.000\t[store] " + (data / "settings.db").string() + ": written by a newer build"),
            std::string::npos)
      << game.Output();
}

TEST_F(GameProcess, TwoGamesStartingOnOneFreshStoreBothSaveEveryWrite) {
  constexpr int kPairs = 20;  // the race lost about one start in ten
  constexpr int kWrites = 30;
  std::vector<std::unique_ptr<Game>> games;
  for (int pair = 0; pair < kPairs; ++pair) {
    const fs::path data = dir / ("pair" + std::to_string(pair));
    for (const char* who : {"A", "B"}) {
      std::string text;
      for (int i = 0; i < kWrites; ++i) text += std::string("set ") + who + std::to_string(i) + " " + std::to_string(i) + "\n";
      games.push_back(std::make_unique<Game>(Headless(data, Script(std::string(who) + std::to_string(pair), text))));
    }
  }
  for (auto& game : games) {
    EXPECT_EQ(game->Wait(), 0) << game->Output();
    // Under a heavy load the other game may hold the file past the wait
    // (its commit's sync stalled): that save goes in later, checked below.
    std::istringstream lines(game->Output());
    bool waiting = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("[store]") == std::string::npos) continue;
      const bool heldOff = line.find("another game holds the file; tried again") != std::string::npos;
      const bool savedLater = line.find("now that the other game has let go of the file") != std::string::npos;
      EXPECT_TRUE(heldOff || savedLater) << game->Output();
      waiting = heldOff || (waiting && !savedLater);
    }
    EXPECT_FALSE(waiting) << "a held-off save never went in\n" << game->Output();
  }
  for (int pair = 0; pair < kPairs; ++pair) {
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_open((dir / ("pair" + std::to_string(pair)) / "settings.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM settings WHERE key GLOB '[AB][0-9]*'", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 2 * kWrites) << "pair " << pair;
    sqlite3_finalize(count);
    sqlite3_close(db);
  }
}

// Game B is already running in a level when game A, on the same save
// folder, sets the balance to 5000; B then finishes its level: its reward
// is added to A's 5000, not to B's stale copy of the balance.
TEST_F(GameProcess, AGameAlreadyRunningBuildsOnTheBalanceAnotherGameSaved) {
  const fs::path data = dir / "shared";
  // No services: the promotion's rotation would commit every few
  // milliseconds, and a B stopped inside a commit would hold A off.
  Game b(Headless(data, Script("b", "load Gameplay\nstore TotalCash\nwait 60\nautopilot\nstore TotalCash\n")) +
         " --services none");
  for (std::optional<std::string> line; (line = b.Line());)
    if (line->find("store TotalCash") != std::string::npos) break;  // B has read its balance
  // A headless game runs far faster than real time: B is held still while
  // A writes, or it could finish its level before A has even started.
  b.Signal(SIGSTOP);
  Game a(Headless(data, Script("a", "set TotalCash 5000\n")));
  ASSERT_EQ(a.Wait(), 0) << a.Output();
  b.Signal(SIGCONT);
  ASSERT_EQ(b.Wait(), 0) << b.Output();
  const std::string& out = b.Output();
  const size_t done = out.find(": complete in ");
  ASSERT_NE(done, std::string::npos) << out;
  const size_t coinsAt = out.find("coins ", done);
  ASSERT_NE(coinsAt, std::string::npos) << out;
  const int coins = std::stoi(out.substr(coinsAt + 6));
  EXPECT_GT(coins, 0) << out;
  EXPECT_NE(out.find("store TotalCash = " + std::to_string(5000 + coins)), std::string::npos) << out;
  sqlite3* db = nullptr;
  sqlite3_stmt* cash = nullptr;
  ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT int_value FROM settings WHERE key = 'TotalCash'", -1, &cash, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(cash), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(cash, 0), 5000 + coins);
  sqlite3_finalize(cash);
  sqlite3_close(db);
}

}  // namespace
