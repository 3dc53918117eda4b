// The services host serving a built web site: the page at "/" where the
// folder has one, and the types browsers need for the code and data.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "host/static_host.h"

namespace fs = std::filesystem;

namespace {

TEST(SiteHosting, TheSitesFilesComeWithTheTypesBrowsersNeed) {
  struct Case {
    const char* file;
    const char* type;
  };
  const Case cases[] = {
      {"haulway.wasm", "application/wasm"},  // streaming compilation needs exactly this
      {"haulway.js", "text/javascript; charset=utf-8"},
      {"page.css", "text/css; charset=utf-8"},
      {"haulway.data", "application/octet-stream"},
      {"index.html", "text/html; charset=utf-8"},
      {"HAULWAY.WASM", "application/wasm"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ContentType(c.file), c.type) << c.file;
}

TEST(SiteHosting, TheRootServesThePageOnlyWhereThereIsOne) {
  const fs::path root = fs::temp_directory_path() / ("haulway-site-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  host::StaticHost server(root);
  ASSERT_TRUE(server.Start("127.0.0.1", 0)) << server.error;
  httplib::Client client("127.0.0.1", server.Port());
  auto before = client.Get("/");
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 404);  // no page, no listing
  std::ofstream(root / "index.html") << "<!doctype html>";
  auto after = client.Get("/");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_EQ(after->body, "<!doctype html>");
  EXPECT_EQ(after->get_header_value("Content-Type"), "text/html; charset=utf-8");
  server.Stop();
  fs::remove_all(root);
}

}  // namespace
