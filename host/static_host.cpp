// The services host.
#include "host/static_host.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace host {
namespace fs = std::filesystem;

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes one path segment; false on a broken escape.
bool DecodeSegment(std::string_view raw, std::string& out) {
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    if (i + 2 >= raw.size()) return false;
    const int hi = HexDigit(raw[i + 1]), lo = HexDigit(raw[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool IsUnder(const fs::path& path, const fs::path& base) {
  auto [b, p] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return b == base.end();
}

}  // namespace

std::string ContentType(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  // A built web site: browsers compile WebAssembly as it streams only when it comes as such.
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  return "application/octet-stream";
}

StaticHost::StaticHost(fs::path rootDir) : root(std::move(rootDir)) {
  std::error_code ec;
  if (fs::path canonical = fs::canonical(root, ec); !ec) root = canonical;
}

StaticHost::~StaticHost() { Stop(); }

std::string StaticHost::BaseUrl() const {
  const bool v6 = address.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

Resolution StaticHost::Resolve(std::string_view target) const {
  // Origin-form targets only ("/a/b"), the query and anything after a '#' left aside.
  if (target.empty() || target.front() != '/') return {400, {}};
  target = target.substr(0, target.find_first_of("?#"));
  if (target == "/") {  // a site's page, else nothing: no listings
    std::error_code ec;
    const fs::path page = root / "index.html";
    return fs::is_regular_file(page, ec) ? Resolution{200, page} : Resolution{404, {}};
  }

  fs::path path = root;
  std::string segment;
  for (size_t start = 1; start <= target.size();) {
    size_t end = target.find('/', start);
    if (end == std::string_view::npos) end = target.size();
    const std::string_view raw = target.substr(start, end - start);
    // An empty segment ("//etc", a trailing '/') names a directory or an absolute path.
    if (raw.empty()) return {end == target.size() ? 404 : 403, {}};
    if (!DecodeSegment(raw, segment)) return {400, {}};
    if (segment == "." || segment == ".." || segment.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
      return {403, {}};
    path /= segment;
    start = end + 1;
  }

  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);  // follows every symlink
  if (ec) return {404, {}};
  if (!IsUnder(real, root)) return {403, {}};
  if (!fs::is_regular_file(real, ec)) return {404, {}};
  return {200, real};
}

bool StaticHost::Start(const std::string& bindAddress, int wantedPort) {
  Stop();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    error = "no folder at " + root.string();
    return false;
  }
  server = std::make_unique<httplib::Server>();
  server->set_keep_alive_timeout(keepAliveSeconds);
  if (oneRequestPerConnection) server->set_keep_alive_max_count(1);
  server->set_tcp_nodelay(true);  // small answers go out at once, not after the peer's delayed ack
  if (workerThreads > 0) {
    const size_t workers = static_cast<size_t>(workerThreads);
    server->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  }
  server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    const Resolution found = Resolve(req.target);
    res.status = found.status;
    if (found.status != 200) {
      res.set_content(found.status == 403 ? "refused\n" : found.status == 400 ? "bad request\n" : "not found\n",
                      "text/plain; charset=utf-8");
      return;
    }
    std::ifstream in(found.file, std::ios::binary);
    std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      res.status = 500;
      res.set_content("cannot read\n", "text/plain; charset=utf-8");
      return;
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(body), ContentType(found.file));
  });
  if (requestLog)
    server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      requestLog(req.method + " " + req.target + " " + std::to_string(res.status));
    });
  port = wantedPort == 0 ? server->bind_to_any_port(bindAddress) : (server->bind_to_port(bindAddress, wantedPort) ? wantedPort : -1);
  if (port <= 0) {
    error = "cannot listen on " + bindAddress + ":" + std::to_string(wantedPort);
    server.reset();
    port = 0;
    return false;
  }
  address = bindAddress;
  thread = std::thread([s = server.get()] { s->listen_after_bind(); });
  // stop() only reaches a server that is already running.
  for (int i = 0; i < 2000 && !server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void StaticHost::Stop() {
  if (!server) return;
  server->stop();
  if (thread.joinable()) thread.join();
  server.reset();
}

}  // namespace host
