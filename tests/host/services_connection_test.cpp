// The game's way to its services host: by default our own host on
// loopback serving the shipped tree (which holds this app's refresh-rate
// file), "none" for no server, or a base URL given on the command line.
#include <gtest/gtest.h>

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
  for (const char* bad : {"", "ftp://x", "file:///etc", "127.0.0.1:8080", "http://x/?a=b", "http://x/#f"})
    EXPECT_NE(runtime::CheckServicesOption(bad), "") << bad;
}

}  // namespace
