// The game's services host: serves the server-side files (refresh rate, ad
// fills and creatives, promotion files and pictures) from one folder over
// HTTP, on cpp-httplib. The game runs it in-process on loopback when no
// other server is named; haulway-services runs the same code on its own.
// Only regular files under the root are served: no "..", no symlinks that
// lead out, no directory listings. A Range asks for one piece of a file
// (206) or gets the whole file; no multi-range answers. Each request has
// a deadline for its whole head and one for its whole answer, so slow
// clients cannot hold the workers. A port that is in use is refused, not
// shared. Depends on cpp-httplib.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace host {

// What a request target maps to: 200 and the file, or the status to answer.
struct Resolution {
  int status = 404;
  std::filesystem::path file;
};

class StaticHost {
 public:
  explicit StaticHost(std::filesystem::path root);
  ~StaticHost();  // stops serving
  StaticHost(const StaticHost&) = delete;
  StaticHost& operator=(const StaticHost&) = delete;

  // Listens on address:port (port 0: a free one) and serves on a thread of
  // its own. False, with `error` set, when the root or the port is unusable.
  bool Start(const std::string& address = "127.0.0.1", int port = 0);
  void Stop();

  int Port() const { return port; }
  std::string BaseUrl() const;  // "http://address:port", no trailing slash
  const std::filesystem::path& Root() const { return root; }
  std::string error;

  // One line per request ("GET /path 200"); called on the server's threads.
  // Set it before Start().
  std::function<void(const std::string&)> requestLog;
  // How long an idle connection is kept for the next request (Stop()
  // closes idle connections within a tenth of a second).
  int keepAliveSeconds = 1;
  // Each connection answers one request and closes, while a request still
  // has keepAliveSeconds to arrive on its new connection (the game's own
  // host uses this).
  bool oneRequestPerConnection = false;
  // Threads that answer requests. A slow client holds one for at most
  // the keep-alive wait plus requestSeconds, so enough of them keep the
  // host answering others while a few dozen clients trickle their headers.
  int workerThreads = 64;
  // Whole-request time-outs: the request line, headers and body must all
  // arrive within requestSeconds of their first byte, and the whole answer
  // must be taken within answerSeconds. Past either the connection closes.
  int requestSeconds = 5;
  int answerSeconds = 30;
  // Connections waiting to be accepted (cpp-httplib's own is 5, which makes
  // a burst of clients retry their connects).
  int listenBacklog = 1024;

  Resolution Resolve(std::string_view target) const;

 private:
  std::filesystem::path root;  // canonical once started
  std::string address;
  int port = 0;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
};

// The Content-Type a file is served with, by its extension.
std::string ContentType(const std::filesystem::path& file);

// What a Range header asks of a file of `size` bytes: the whole file (no
// header, another unit, a form we do not serve such as several ranges,
// or one that does not parse), one piece of it, or a piece that lies
// wholly past its end (416).
struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable } kind = Kind::Whole;
  std::size_t offset = 0;
  std::size_t length = 0;
};
ByteRange ParseRange(std::string_view header, std::size_t size);

}  // namespace host
