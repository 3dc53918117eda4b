// The services host serving a built web site: the page at "/" where the
// folder has one, the types browsers need for the code and data, and the
// code and data gzipped for browsers that take it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "host/static_host.h"

namespace fs = std::filesystem;

namespace {

// Runs the static host on loopback over a temporary folder and asks it for files through a real
// HTTP client, checking status, headers and body. The type table is tested directly through
// ContentType, and the gzip test then uses that function as its expected value. Each server test
// fills its own folder, starts the host on it, and at the end stops the host before deleting the
// folder. Gunzip unpacks the raw replies so that they can be compared with the bytes written to
// disk.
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
  // The process id keeps test runs going on at the same time out of each other's folder; the
  // removal below clears what an earlier run with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("haulway-site-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  host::StaticHost server(root);
  // Port 0 lets the system pick a free port, which Port() then reports to the client.
  ASSERT_TRUE(server.Start("127.0.0.1", 0)) << server.error;
  httplib::Client client("127.0.0.1", server.Port());
  auto before = client.Get("/");
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 404);  // no page, no listing
  // The temporary stream is closed at the end of this statement, so the page is complete on disk
  // before the next request. The server is already running, so the page has to be found without a
  // restart.
  std::ofstream(root / "index.html") << "<!doctype html>";
  auto after = client.Get("/");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_EQ(after->body, "<!doctype html>");
  EXPECT_EQ(after->get_header_value("Content-Type"), "text/html; charset=utf-8");
  server.Stop();
  fs::remove_all(root);
}

// Unpacks a whole gzip body, or returns a bracketed message that matches none of the expected
// bodies, so a bad reply fails the comparison.
std::string Gunzip(const std::string& gz) {
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib accept only the gzip wrapper, so a bare
  // zlib stream is refused.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "(not gzip)";
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  int step = Z_OK;
  // Goes on while inflate makes progress. A body cut short ends in Z_BUF_ERROR instead of
  // Z_STREAM_END and is reported as broken.
  while (step == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    step = inflate(&z, Z_NO_FLUSH);
    // avail_out is what inflate left unused, so the difference is what this step wrote.
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return step == Z_STREAM_END ? out : "(broken gzip)";
}

TEST(SiteHosting, TheCodeAndDataComeGzippedToClientsThatTakeItAndWholeToOthers) {
  const fs::path root = fs::temp_directory_path() / ("haulway-site-gz-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  std::string code, data;
  // Repeats every 28 bytes (4 letters by 7 offsets), and the data below every 251, so both shrink
  // far below the half asked for later.
  for (int k = 0; k < 200000; ++k) code += static_cast<char>("wasm"[k % 4] + k % 7);
  for (int k = 0; k < 300000; ++k) data += static_cast<char>(k % 251);
  std::ofstream(root / "haulway.wasm", std::ios::binary) << code;
  std::ofstream(root / "haulway.data", std::ios::binary) << data;
  std::ofstream(root / "tiny.data", std::ios::binary) << "small";
  std::ofstream(root / "pic.png", std::ios::binary) << data;  // already compressed: left as it is
  host::StaticHost server(root);
  ASSERT_TRUE(server.Start("127.0.0.1", 0)) << server.error;
  httplib::Client client("127.0.0.1", server.Port());
  client.set_decompress(false);  // the bytes as they come on the wire
  struct Case {
    const char* file;
    const char* acceptEncoding;  // nullptr: none sent
    const char* range;           // nullptr: none sent
    bool gzipped;
    const std::string* body;
  };
  // Range ends are inclusive: bytes=10-14 is five bytes, the same as substr(10, 5).
  const std::string tiny = "small", piece = data.substr(10, 5);
  // Besides plain names, the cases cover weights, the wildcard, and q=0, which in HTTP means the
  // coding is refused.
  const Case cases[] = {
      {"/haulway.wasm", "gzip, deflate, br", nullptr, true, &code},
      {"/haulway.data", "gzip", nullptr, true, &data},
      {"/haulway.data", "br;q=1.0, gzip;q=0.5", nullptr, true, &data},
      {"/haulway.data", "*", nullptr, true, &data},
      {"/haulway.wasm", nullptr, nullptr, false, &code},
      {"/haulway.wasm", "br", nullptr, false, &code},
      {"/haulway.wasm", "gzip;q=0", nullptr, false, &code},
      {"/haulway.wasm", "gzip; q=0.000", nullptr, false, &code},
      {"/haulway.data", "gzip", "bytes=10-14", false, &piece},  // a piece is sent as it is
      {"/tiny.data", "gzip", nullptr, false, &tiny},
      {"/pic.png", "gzip", nullptr, false, &data},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second time from what the host kept
    for (const Case& c : cases) {
      httplib::Headers headers;
      if (c.acceptEncoding) headers.emplace("Accept-Encoding", c.acceptEncoding);
      if (c.range) headers.emplace("Range", c.range);
      const std::string what = std::string(c.file) + " with " + (c.acceptEncoding ? c.acceptEncoding : "no Accept-Encoding");
      auto reply = client.Get(c.file, headers);
      ASSERT_TRUE(reply) << what;
      EXPECT_EQ(reply->status, c.range ? 206 : 200) << what;
      // A header that was not sent reads as an empty string, so this also proves that plain
      // replies name no encoding.
      EXPECT_EQ(reply->get_header_value("Content-Encoding"), c.gzipped ? "gzip" : "") << what;
      EXPECT_EQ(reply->get_header_value("Content-Type"), host::ContentType(c.file)) << what;
      if (c.gzipped) {
        // For the code this means under 100000 bytes of 200000, for the data under 150000 of
        // 300000.
        EXPECT_LT(reply->body.size(), c.body->size() / 2) << what;
        EXPECT_EQ(Gunzip(reply->body), *c.body) << what;
      } else {
        EXPECT_EQ(reply->body, *c.body) << what;
      }
    }
  }
  // A file changed on disk is compressed again, not answered from the old copy.
  data[0] = 'X';
  // Both the first byte and the length change, from 300000 to 300004 bytes, so an edit that keeps
  // the size is not covered here.
  std::ofstream(root / "haulway.data", std::ios::binary) << data << "more";
  auto changed = client.Get("/haulway.data", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(Gunzip(changed->body), data + "more");
  server.Stop();
  fs::remove_all(root);
}

}  // namespace
