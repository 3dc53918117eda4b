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
    EXPECT_EQ(game->Output().find("[store]"), std::string::npos) << game->Output();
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

}  // namespace
