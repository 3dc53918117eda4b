// The services host over real HTTP on 127.0.0.1: it serves the files under
// its root with their content types and refuses everything that would
// reach outside it (dot segments, encoded or not, absolute paths, symlinks
// that lead out) and every directory; it answers one range or the whole
// file, never more than the file; slow clients cannot starve the others;
// a port in use is refused.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/static_host.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

struct RawResponse {
  int status = 0;
  std::string head;
  std::string contentType;
  std::string body;
  std::string Header(const std::string& name) const {
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

RawResponse ParseReply(const std::string& reply) {
  RawResponse out;
  if (reply.size() > 12) out.status = std::stoi(reply.substr(9, 3));
  const size_t headEnd = reply.find("\r\n\r\n");
  if (headEnd == std::string::npos) return out;
  out.head = reply.substr(0, headEnd + 2);
  out.body = reply.substr(headEnd + 4);
  out.contentType = out.Header("Content-Type");
  return out;
}

// Sends the request line exactly as given: no client in between that
// would tidy up the path first. A generous receive time-out keeps a host
// that never answers from hanging the test.
RawResponse RawGet(int port, const std::string& target, const std::string& extraHeaders = "") {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return {};
  timeval wait{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "Connection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return ParseReply(reply);
}

class StaticHostTest : public ::testing::Test {
 protected:
  StaticHostTest() {
    base = fs::temp_directory_path() / ("haulway-host-" + std::to_string(::getpid()));
    fs::remove_all(base);
    root = base / "root";
    Write(base / "secret.txt", "outside");
    Write(root / "Ad_Refresh_Rates" / "com.haulway.truckgame" / "refreshRate.txt", "30\n");
    Write(root / "ads" / "fill.json", "{}");
    Write(root / "pic.png", "\x89PNG");
    Write(root / "a" / "inner.txt", "inner");
    for (size_t k = 0; k < kBigSize; ++k) big += static_cast<char>('a' + k % 23);
    Write(root / "big.bin", big);
    fs::create_directory_symlink(base, root / "out");
    fs::create_symlink(base / "secret.txt", root / "outfile.txt");
    fs::create_symlink(root / "a" / "inner.txt", root / "infile.txt");
    host = std::make_unique<host::StaticHost>(root);
    EXPECT_TRUE(host->Start("127.0.0.1", 0)) << host->error;
  }
  ~StaticHostTest() override {
    host.reset();
    fs::remove_all(base);
  }

  static constexpr size_t kBigSize = 1u << 20;
  fs::path base, root;
  std::string big;
  std::unique_ptr<host::StaticHost> host;
};

struct TargetCase {
  const char* target;
  int status;
  const char* body;         // for 200
  const char* contentType;  // for 200
};

TEST_F(StaticHostTest, ServesFilesUnderItsRootAndRefusesTheRest) {
  const TargetCase cases[] = {
      {"/Ad_Refresh_Rates/com.haulway.truckgame/refreshRate.txt", 200, "30\n", "text/plain; charset=utf-8"},
      {"/Ad_Refresh_Rates/com%2Ehaulway%2Etruckgame/refreshRate.txt", 200, "30\n", "text/plain; charset=utf-8"},
      {"/ads/fill.json?cache=1", 200, "{}", "application/json"},
      {"/pic.png", 200, "\x89PNG", "image/png"},
      {"/infile.txt", 200, "inner", "text/plain; charset=utf-8"},  // a symlink that stays inside
      {"/../secret.txt", 403, "", ""},
      {"/a/../../secret.txt", 403, "", ""},
      {"/%2E%2E/secret.txt", 403, "", ""},
      {"/a/%2e%2e/%2e%2e/secret.txt", 403, "", ""},
      {"/..%2Fsecret.txt", 403, "", ""},
      {"/a/..%5C..%5Csecret.txt", 403, "", ""},
      {"//etc/passwd", 403, "", ""},
      {"/%2Fetc%2Fpasswd", 403, "", ""},
      {"/out/secret.txt", 403, "", ""},  // a symlinked folder that leads out
      {"/outfile.txt", 403, "", ""},     // a symlinked file that leads out
      {"/a%00.txt", 403, "", ""},
      {"/", 404, "", ""},  // no listings
      {"/a", 404, "", ""},
      {"/a/", 404, "", ""},
      {"/missing.txt", 404, "", ""},
      {"/x%zz", 400, "", ""},
  };
  for (const TargetCase& c : cases) {
    EXPECT_EQ(host->Resolve(c.target).status, c.status) << c.target;
    const RawResponse r = RawGet(host->Port(), c.target);
    EXPECT_EQ(r.status, c.status) << c.target << " over HTTP";
    if (c.status == 200) {
      EXPECT_EQ(r.body, c.body) << c.target;
      EXPECT_EQ(r.contentType, c.contentType) << c.target;
    } else {
      EXPECT_EQ(r.body.find("outside"), std::string::npos) << c.target;
    }
  }
  // Not the origin form of a target: refused before any file is looked at.
  EXPECT_EQ(host->Resolve("http://127.0.0.1/secret.txt").status, 400);
  EXPECT_EQ(host->Resolve("secret.txt").status, 400);
}

TEST_F(StaticHostTest, FreePortsSideBySideAndAMissingRootFails) {
  host::StaticHost second(root);
  ASSERT_TRUE(second.Start("127.0.0.1", 0)) << second.error;
  EXPECT_NE(second.Port(), host->Port());
  EXPECT_EQ(second.BaseUrl(), "http://127.0.0.1:" + std::to_string(second.Port()));
  EXPECT_EQ(RawGet(second.Port(), "/ads/fill.json").status, 200);
  second.Stop();
  EXPECT_EQ(RawGet(second.Port(), "/ads/fill.json").status, 0) << "nothing listens once stopped";

  host::StaticHost missing(base / "no-such-folder");
  EXPECT_FALSE(missing.Start("127.0.0.1", 0));
  EXPECT_FALSE(missing.error.empty());
}


std::string ManyRanges(int count, const std::string& each) {
  std::string header = "bytes=";
  for (int k = 0; k < count; ++k) header += (k ? "," : "") + each;
  return header;
}

struct RangeCase {
  std::string header;  // the Range header's value; empty: none sent
  int status;
  size_t offset, length;  // of the body within the file, for 200 and 206
};

TEST_F(StaticHostTest, OneRangeGetsThatPieceAndAnythingElseNeverMoreThanTheFile) {
  constexpr size_t n = kBigSize;
  const RangeCase cases[] = {
      {"", 200, 0, n},
      {"bytes=0-99", 206, 0, 100},
      {"bytes=1000-1000", 206, 1000, 1},
      {"bytes=-10", 206, n - 10, 10},
      {"bytes=1048570-", 206, n - 6, 6},
      {"bytes=0-99999999", 206, 0, n},  // clipped to the file
      {"bytes=-99999999", 206, 0, n},
      {"bytes=1048576-", 416, 0, 0},  // wholly past the end
      {"bytes=5000000-5000010", 416, 0, 0},
      {ManyRanges(1000, "0-"), 200, 0, n},  // overlapping ranges: the file once
      {ManyRanges(2000, "0-0"), 200, 0, n},
      {"bytes=0-0,5-5", 200, 0, n},
      {"items=0-5", 416, 0, 0},  // a unit we do not serve: cpp-httplib refuses it before we see it
  };
  for (const RangeCase& c : cases) {
    const std::string label = c.header.substr(0, 40);
    const RawResponse r = RawGet(host->Port(), "/big.bin", c.header.empty() ? "" : "Range: " + c.header + "\r\n");
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_LE(r.body.size(), n) << label;
    if (c.status == 416) {
      const std::string range = r.Header("Content-Range");
      EXPECT_TRUE(range.empty() || range == "bytes */" + std::to_string(n)) << label << ": " << range;
      continue;
    }
    EXPECT_TRUE(r.body == big.substr(c.offset, c.length)) << label << ": " << r.body.size() << " bytes";
    const std::string range = c.status == 206 ? "bytes " + std::to_string(c.offset) + "-" +
                                                    std::to_string(c.offset + c.length - 1) + "/" + std::to_string(n)
                                              : "";
    EXPECT_EQ(r.Header("Content-Range"), range) << label;
  }
}

TEST(ParseRange, ReadsOneRangeAndLeavesEveryOtherFormToTheWholeFile) {
  using K = host::ByteRange::Kind;
  struct Case {
    const char* header;
    size_t size;
    K kind;
    size_t offset, length;
  };
  const Case cases[] = {
      {"", 10, K::Whole, 0, 0},         {"bytes=2-4", 10, K::Part, 2, 3},
      {" bytes=2-4", 10, K::Whole, 0, 0}, {"bytes= 2-4 ", 10, K::Part, 2, 3},
      {"bytes=9-", 10, K::Part, 9, 1},  {"bytes=10-", 10, K::Unsatisfiable, 0, 0},
      {"bytes=-3", 10, K::Part, 7, 3},  {"bytes=-0", 10, K::Unsatisfiable, 0, 0},
      {"bytes=-5", 0, K::Unsatisfiable, 0, 0}, {"bytes=0-", 0, K::Unsatisfiable, 0, 0},
      {"bytes=4-2", 10, K::Whole, 0, 0}, {"bytes=a-b", 10, K::Whole, 0, 0},
      {"bytes=1-2,3-4", 10, K::Whole, 0, 0}, {"bytes=-", 10, K::Whole, 0, 0},
      {"bytes=+1-2", 10, K::Whole, 0, 0}, {"items=0-5", 10, K::Whole, 0, 0}, {"bytes=99999999999999999999999-", 10, K::Whole, 0, 0},
  };
  for (const Case& c : cases) {
    const host::ByteRange r = host::ParseRange(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    if (c.kind != K::Part) continue;
    EXPECT_EQ(r.offset, c.offset) << c.header;
    EXPECT_EQ(r.length, c.length) << c.header;
  }
}

// Runs haulway-services with `args`; its exit code and what it wrote to stderr.
std::pair<int, std::string> RunServices(const std::string& args) {
  const std::string command = std::string(HAULWAY_SERVICES_BINARY) + " " + args + " 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(StaticHostTest, APortInUseIsRefusedAndTheFirstHostKeepsEveryConnection) {
  host::StaticHost second(root);
  EXPECT_FALSE(second.Start("127.0.0.1", host->Port()));
  EXPECT_NE(second.error.find(std::to_string(host->Port())), std::string::npos) << second.error;
  // Nothing shares the port: every connection still reaches the first host.
  for (int k = 0; k < 20; ++k) ASSERT_EQ(RawGet(host->Port(), "/ads/fill.json").status, 200) << k;
  const auto [code, err] = RunServices("--root " + root.string() + " --port " + std::to_string(host->Port()));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("cannot listen on 127.0.0.1:" + std::to_string(host->Port())), std::string::npos) << err;
}

// A client that opens a request and then sends one header line every
// `interval`, never ending its head, until the host closes the connection
// or `stop` is set. `cut` counts the clients the host closed.
void Trickle(int port, std::chrono::milliseconds interval, const std::atomic<bool>& stop, std::atomic<int>& connected,
             std::atomic<int>& cut) {
  const int fd = ConnectLoopback(port);
  ++connected;
  if (fd < 0) return;
  ::send(fd, "GET /ads/fill.json HTTP/1.1\r\n", 29, MSG_NOSIGNAL);
  for (int line = 0; !stop && line < 1000; ++line) {
    char byte;
    if (::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0) {  // closed by the host
      ++cut;
      break;
    }
    const std::string header = "X-Slow-" + std::to_string(line) + ": 1\r\n";
    if (::send(fd, header.data(), header.size(), MSG_NOSIGNAL) < 0) {
      ++cut;
      break;
    }
    for (auto waited = std::chrono::milliseconds(0); waited < interval && !stop; waited += std::chrono::milliseconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(fd);
}

struct SlowCase {
  int workers;         // 0: the host's default
  int requestSeconds;  // 0: the host's default
  int slowClients;
  int intervalMs;
  bool waitForCuts;  // every slow client must be closed by the host
};

TEST(StaticHostSlowClients, SlowClientsNeitherStarveOthersNorHoldAWorkerPastTheRequestTimeOut) {
  const fs::path root = fs::temp_directory_path() / ("haulway-host-slow-" + std::to_string(::getpid()));
  Write(root / "ads" / "fill.json", "{}");
  const SlowCase cases[] = {
      {0, 0, 30, 2000, false},  // the default host: more workers than slow clients
      {4, 1, 12, 300, true},    // fewer workers than slow clients: the time-out frees them
  };
  for (const SlowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slowClients << " slow clients, " << c.workers << " workers");
    host::StaticHost host(root);
    if (c.workers) host.workerThreads = c.workers;
    if (c.requestSeconds) host.requestSeconds = c.requestSeconds;
    ASSERT_TRUE(host.Start("127.0.0.1", 0)) << host.error;
    std::atomic<bool> stop = false;
    std::atomic<int> connected = 0, cut = 0;
    std::vector<std::thread> slow;
    for (int k = 0; k < c.slowClients; ++k)
      slow.emplace_back(Trickle, host.Port(), std::chrono::milliseconds(c.intervalMs), std::cref(stop), std::ref(connected),
                        std::ref(cut));
    while (connected < c.slowClients) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // they hold their workers now
    const RawResponse r = RawGet(host.Port(), "/ads/fill.json");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{}");
    if (!c.waitForCuts) stop = true;
    for (std::thread& t : slow) t.join();
    if (c.waitForCuts) {
      EXPECT_EQ(cut, c.slowClients);
    }
    host.Stop();
  }
  fs::remove_all(root);
}

TEST_F(StaticHostTest, AThousandConnectionsAtOnceAreAllAnswered) {
  constexpr int kClients = 1000;
  std::vector<int> fds;
  for (int k = 0; k < kClients; ++k) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(host->Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);  // in progress
    fds.push_back(fd);
  }
  const std::string request = "GET /ads/fill.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::vector<std::string> replies(kClients);
  std::vector<bool> sent(kClients, false), done(kClients, false);
  int answered = 0, finished = 0;
  // Bounded by rounds of a generous poll, not by a clock.
  for (int round = 0; round < 2000 && finished < kClients; ++round) {
    std::vector<pollfd> polls;
    for (int k = 0; k < kClients; ++k)
      if (!done[static_cast<size_t>(k)]) polls.push_back({fds[static_cast<size_t>(k)], static_cast<short>(sent[static_cast<size_t>(k)] ? POLLIN : POLLOUT), 0});
    if (::poll(polls.data(), polls.size(), 1000) <= 0) continue;
    for (const pollfd& p : polls) {
      const size_t k = static_cast<size_t>(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
      if (!p.revents) continue;
      if (!sent[k]) {
        sent[k] = ::send(p.fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
        if (!sent[k]) done[k] = true, ++finished;
        continue;
      }
      char buffer[4096];
      const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        replies[k].append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EAGAIN) continue;
      done[k] = true;
      ++finished;
      const RawResponse r = ParseReply(replies[k]);
      if (r.status == 200 && r.body == "{}") ++answered;
    }
  }
  for (int fd : fds) ::close(fd);
  EXPECT_EQ(answered, kClients);
}

}  // namespace
