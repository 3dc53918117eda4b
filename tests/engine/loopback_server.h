// Real servers on 127.0.0.1 for the web tests: a cpp-httplib server whose
// handlers a test sets up, run on its own thread, and a socket that takes
// connections and never answers them.
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace enginetest {

class LoopbackServer {
 public:
  httplib::Server http;

  // Binds and listens on a free port now, so requests made before the thread
  // runs just queue.
  LoopbackServer() { port = http.bind_to_any_port("127.0.0.1"); }
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Call once the handlers are in place.
  void Run() {
    thread = std::thread([this] { http.listen_after_bind(); });
    // stop() only reaches a server that is already running.
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    if (!thread.joinable()) return;
    http.stop();
    thread.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  int port = 0;

 private:
  std::thread thread;
};

// Listens but never accepts: connections complete in the kernel's backlog
// and then hear nothing, like a server that has hung. Not listening at
// all, it refuses every connection, like a machine with no server on it.
class SilentServer {
 public:
  explicit SilentServer(bool listening = true) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (listening) ::listen(fd, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  int port = 0;

 private:
  int fd = -1;
};

}  // namespace enginetest
