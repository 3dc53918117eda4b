// The services host.
#include "host/static_host.h"

#include <httplib.h>
#include <netdb.h>
#include <zlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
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

using Clock = std::chrono::steady_clock;

// gzip of a whole body at zlib's level 6 (as nginx's gzip_comp_level 6); empty when zlib fails.
std::string Gzip(const std::string& body) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, body.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return done == Z_STREAM_END ? out : std::string{};
}

// Whether the client takes gzip: a "gzip" (or "*") coding in Accept-Encoding whose q is not 0.
bool AcceptsGzip(std::string_view header) {
  while (!header.empty()) {
    const size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    const size_t semi = item.find(';');
    std::string_view coding = item.substr(0, semi), params = semi == std::string_view::npos ? "" : item.substr(semi + 1);
    while (!coding.empty() && coding.front() == ' ') coding.remove_prefix(1);
    while (!coding.empty() && coding.back() == ' ') coding.remove_suffix(1);
    if (coding != "gzip" && coding != "*") continue;
    std::string q(params);
    q.erase(std::remove(q.begin(), q.end(), ' '), q.end());
    return !(q.starts_with("q=0") && q.find_first_not_of("0.", 2) == std::string::npos);
  }
  return false;
}

// A built site's code and data are large and compress to about a third;
// cpp-httplib compresses text types only, so these are gzipped here. Each
// file is compressed once and kept while its size and time stay the same.
bool WorthGzip(const fs::path& file, std::size_t size) {
  const std::string type = ContentType(file);
  return size >= 1024 && (type == "application/wasm" || type == "application/octet-stream");
}

class GzipCache {
 public:
  std::shared_ptr<const std::string> Get(const fs::path& file, const std::string& body) {
    std::error_code ec;
    const auto stamp = fs::last_write_time(file, ec);
    std::lock_guard lock(mutex);
    auto& entry = entries[file];
    if (!entry.gz || entry.size != body.size() || entry.stamp != stamp) {
      std::string gz = Gzip(body);
      if (gz.empty()) return nullptr;
      entry = {body.size(), stamp, std::make_shared<const std::string>(std::move(gz))};
    }
    return entry.gz;
  }

 private:
  struct Entry {
    std::size_t size = 0;
    fs::file_time_type stamp{};
    std::shared_ptr<const std::string> gz;
  };
  std::mutex mutex;
  std::map<fs::path, Entry> entries;
};

// Waits until `sock` is ready for `events`, at most until `by`; false at
// the deadline, on an error, or once the host stops (its listening socket
// closed), which it checks every tenth of a second.
bool WaitFor(int sock, short events, Clock::time_point by, const std::atomic<socket_t>& listening) {
  for (;;) {
    if (listening == INVALID_SOCKET) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{sock, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

void Address(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t length = sizeof addr;
  const int got = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &length)
                       : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
  char host[NI_MAXHOST] = {}, service[NI_MAXSERV] = {};
  if (got != 0 || ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host, sizeof host, service, sizeof service,
                                NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

// One request's connection stream: every read must come before the
// request's deadline and every write before the answer's, however the
// client paces its bytes (a per-read time-out alone lets a client that
// sends a byte now and then hold a worker for ever).
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(int sock, Clock::time_point readBy, std::chrono::seconds answerTime, const std::atomic<socket_t>& listening)
      : sock(sock), readBy(readBy), answerTime(answerTime), listening(listening) {}

  bool is_readable() const override { return start < end || WaitFor(sock, POLLIN, readBy, listening); }
  bool is_writable() const override { return WaitFor(sock, POLLOUT, WriteBy(), listening); }

  ssize_t read(char* ptr, size_t size) override {
    if (start == end) {
      // Small reads (the head comes byte by byte) are served from one buffer.
      const ssize_t n = Receive(buffer, sizeof buffer);
      if (n <= 0) return n;
      start = 0;
      end = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, end - start);
    std::copy_n(buffer + start, n, ptr);
    start += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      if (!WaitFor(sock, POLLOUT, WriteBy(), listening)) return -1;
      const ssize_t n = ::send(sock, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(sock, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(sock, false, ip, port); }
  socket_t socket() const override { return sock; }

 private:
  ssize_t Receive(char* into, size_t size) {
    for (;;) {
      if (!WaitFor(sock, POLLIN, readBy, listening)) return -1;
      const ssize_t n = ::recv(sock, into, size, MSG_DONTWAIT);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return n;
    }
  }
  // The answer's clock starts with its first byte.
  Clock::time_point WriteBy() const {
    if (!writeBy) writeBy = Clock::now() + answerTime;
    return *writeBy;
  }

  int sock;
  Clock::time_point readBy;
  std::chrono::seconds answerTime;
  mutable std::optional<Clock::time_point> writeBy;
  const std::atomic<socket_t>& listening;
  char buffer[4096];
  size_t start = 0, end = 0;
};

// cpp-httplib's server with the connection loop replaced by one whose
// requests have whole-request deadlines (cpp-httplib times out each read
// only), and whose listening socket's backlog can be raised after bind.
class GuardedServer : public httplib::Server {
 public:
  int requestSeconds = 5;
  int answerSeconds = 30;

  bool RaiseBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    // Keep-alive as cpp-httplib has it: up to its count of requests, each
    // within its time-out of the one before (the first of the connection's opening).
    const auto keepAlive = std::max<Clock::duration>(std::chrono::seconds(keep_alive_timeout_sec_), std::chrono::milliseconds(10));
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!WaitFor(sock, POLLIN, Clock::now() + keepAlive, svr_sock_)) break;
      DeadlineStream stream(sock, Clock::now() + std::chrono::seconds(requestSeconds), std::chrono::seconds(answerSeconds), svr_sock_);
      bool closed = false;
      ok = process_request(stream, left == 1, closed, nullptr);
      if (!ok || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }
};

}  // namespace

ByteRange ParseRange(std::string_view header, std::size_t size) {
  const auto whole = ByteRange{};
  constexpr std::string_view unit = "bytes=";
  if (!header.starts_with(unit)) return whole;
  std::string_view spec = header.substr(unit.size());
  while (!spec.empty() && (spec.front() == ' ' || spec.front() == '\t')) spec.remove_prefix(1);
  while (!spec.empty() && (spec.back() == ' ' || spec.back() == '\t')) spec.remove_suffix(1);
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return whole;
  const auto number = [](std::string_view digits) -> std::optional<std::size_t> {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  };
  const std::string_view first = spec.substr(0, dash), last = spec.substr(dash + 1);
  if (first.empty()) {  // "-n": the last n bytes
    const auto n = number(last);
    if (!n) return whole;
    if (*n == 0 || size == 0) return {ByteRange::Kind::Unsatisfiable};
    const std::size_t length = std::min(*n, size);
    return {ByteRange::Kind::Part, size - length, length};
  }
  const auto from = number(first);
  const auto to = last.empty() ? std::optional<std::size_t>(SIZE_MAX) : number(last);
  if (!from || !to || *to < *from) return whole;
  if (*from >= size) return {ByteRange::Kind::Unsatisfiable};
  return {ByteRange::Kind::Part, *from, std::min(*to, size - 1) - *from + 1};
}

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
  auto guarded = std::make_unique<GuardedServer>();
  guarded->requestSeconds = std::max(1, requestSeconds);
  guarded->answerSeconds = std::max(1, answerSeconds);
  GuardedServer& listening = *guarded;
  server = std::move(guarded);
  // cpp-httplib's default also sets SO_REUSEPORT, which lets a second host
  // bind the same port and take half its connections. SO_REUSEADDR alone
  // still lets a restarted host bind past connections left in TIME_WAIT.
  server->set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server->set_keep_alive_timeout(keepAliveSeconds);
  if (oneRequestPerConnection) server->set_keep_alive_max_count(1);
  server->set_tcp_nodelay(true);  // small answers go out at once, not after the peer's delayed ack
  const size_t workers = static_cast<size_t>(std::max(1, workerThreads));
  server->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  auto gzipped = std::make_shared<GzipCache>();
  server->Get(".*", [this, gzipped](const httplib::Request& req, httplib::Response& res) {
    // The range is ours to apply: cpp-httplib would sum every range asked
    // for into one answer (a few KB of "0-,0-,..." asks for the file a
    // thousand times). The request is the server's own, not const.
    const_cast<httplib::Request&>(req).ranges.clear();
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
    res.set_header("Accept-Ranges", "bytes");
    const ByteRange range = ParseRange(req.get_header_value("Range"), body.size());
    const std::string total = std::to_string(body.size());
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + total);
      res.set_content("range not satisfiable\n", "text/plain; charset=utf-8");
      return;
    }
    if (range.kind == ByteRange::Kind::Part) {
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(range.offset) + "-" +
                                          std::to_string(range.offset + range.length - 1) + "/" + total);
      body = body.substr(range.offset, range.length);
    }
    if (range.kind == ByteRange::Kind::Whole && WorthGzip(found.file, body.size())) {
      res.set_header("Vary", "Accept-Encoding");
      if (AcceptsGzip(req.get_header_value("Accept-Encoding")))
        if (const auto gz = gzipped->Get(found.file, body)) {
          res.set_header("Content-Encoding", "gzip");
          body = *gz;
        }
    }
    res.set_content(std::move(body), ContentType(found.file));
  });
  if (requestLog)
    server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      requestLog(req.method + " " + req.target + " " + std::to_string(res.status));
    });
  port = wantedPort == 0 ? server->bind_to_any_port(bindAddress) : (server->bind_to_port(bindAddress, wantedPort) ? wantedPort : -1);
  if (port <= 0) {
    error = "cannot listen on " + bindAddress + ":" + std::to_string(wantedPort) + " (in use, or not an address of this machine)";
    server.reset();
    port = 0;
    return false;
  }
  address = bindAddress;
  listening.RaiseBacklog(std::max(1, listenBacklog));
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
