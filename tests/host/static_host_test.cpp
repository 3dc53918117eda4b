// The services host over real HTTP on 127.0.0.1: it serves the files under
// its root with their content types and refuses everything that would
// reach outside it (dot segments, encoded or not, absolute paths, symlinks
// that lead out) and every directory.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/static_host.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

struct RawResponse {
  int status = 0;
  std::string contentType;
  std::string body;
};

// Sends the request line exactly as given: no client in between that
// would tidy up the path first.
RawResponse RawGet(int port, const std::string& target) {
  RawResponse out;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return out;
  }
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), 0);
  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  if (reply.size() > 12) out.status = std::stoi(reply.substr(9, 3));
  const size_t headEnd = reply.find("\r\n\r\n");
  if (headEnd != std::string::npos) out.body = reply.substr(headEnd + 4);
  const size_t ct = reply.find("Content-Type: ");
  if (ct != std::string::npos && ct < headEnd) out.contentType = reply.substr(ct + 14, reply.find("\r\n", ct) - ct - 14);
  return out;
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

  fs::path base, root;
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

}  // namespace
