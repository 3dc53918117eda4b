// The game's way to its services host: by default our own host on
// loopback serving the shipped tree (which holds this app's refresh-rate
// file), "none" for no server, or a base URL given on the command line.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/engine.h"
#include "runtime/services_connection.h"

namespace {

class Owner : public engine::ComponentOf<Owner> {};

engine::WebResponse Fetch(engine::Engine& e, const std::string& url) {
  Owner& owner = e.CreateObject("Owner").AddComponent<Owner>();
  std::optional<engine::WebResponse> got;
  e.web.Get(owner, engine::WebKind::Text, url, [&](const engine::WebResponse& r) { got = r; });
  for (int i = 0; i < 10000 && !got; ++i) {
    e.Frame(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got.value_or(engine::WebResponse{});
}

std::string RefreshRatePath(const engine::Engine& e) {
  return "Ad_Refresh_Rates/" + engine::PercentEncode(e.platform.packageId) + "/refreshRate.txt";
}

TEST(ServicesConnection, OwnHostServesTheShippedRefreshRate) {
  engine::Engine e;
  runtime::ServicesConnection services(e, {});
  ASSERT_TRUE(e.web.baseUrl.starts_with("http://127.0.0.1:")) << e.web.baseUrl;
  const engine::WebResponse r = Fetch(e, e.web.ServiceUrl(RefreshRatePath(e)));
  ASSERT_EQ(r.result, engine::WebResult::Success) << r.error;
  EXPECT_GT(std::stoi(r.body), 0) << "the shipped rate is a whole number of seconds: " << r.body;
  EXPECT_EQ(Fetch(e, e.web.ServiceUrl("Ad_Refresh_Rates/com.example.other/refreshRate.txt")).result,
            engine::WebResult::ProtocolError);
}

TEST(ServicesConnection, NoneOrAGivenServer) {
  engine::Engine e;
  {
    runtime::ServicesConnection services(e, {"none", {}});
    EXPECT_EQ(e.web.baseUrl, "");
    EXPECT_EQ(Fetch(e, e.web.ServiceUrl(RefreshRatePath(e))).result, engine::WebResult::ConnectionError);
  }
  {
    // A tree that is not there: a log line, and the game runs with no server.
    runtime::ServicesConnection services(e, {"", std::filesystem::path("/no/such/services/tree")});
    EXPECT_EQ(e.web.baseUrl, "");
  }
  runtime::ServicesConnection services(e, {"https://cdn.example.com/haulway//", {}});
  EXPECT_EQ(e.web.baseUrl, "https://cdn.example.com/haulway");

  for (const char* good : {"none", "http://127.0.0.1:8080", "https://cdn.example.com/haulway/"})
    EXPECT_EQ(runtime::CheckServicesOption(good), "") << good;
  for (const char* bad : {"", "ftp://x", "file:///etc", "127.0.0.1:8080", "http://x/?a=b", "http://x/#f",
                          "http://", "https://", "http:///x", "http://:8080"})
    EXPECT_NE(runtime::CheckServicesOption(bad), "") << bad;
}

}  // namespace

namespace {

// A raw client on loopback: connects now, sends when told, reads to the end.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { ::close(fd); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  void Send(const std::string& text) { (void)!::send(fd, text.data(), text.size(), 0); }
  // Everything until the server closes the connection (or 3 s of silence).
  std::string ReadToClose() {
    timeval tv{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  bool connected = false;

 private:
  int fd = -1;
};

TEST(ServicesConnection, OwnHostWaitsForARequestThatComesAMomentLateAndLeavesNothingIdle) {
  engine::Engine e;
  runtime::ServicesConnection services(e, {});
  const int port = std::stoi(e.web.baseUrl.substr(e.web.baseUrl.rfind(':') + 1));
  // A busy frame between opening the connection and sending the request.
  RawClient client(port);
  ASSERT_TRUE(client.connected);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  client.Send("GET /" + RefreshRatePath(e) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::string answer = client.ReadToClose();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  // The host closed the connection after its answer: none is left for its shutdown to wait on.
  EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
}

}  // namespace
