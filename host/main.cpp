// haulway-services: the game's services host on its own, for a publisher
// who serves the server-side files from a machine of their own, or for a
// developer who wants to watch the game's requests.
//   haulway-services --root content/services --port 8080
#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <mutex>

#include "host/static_host.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"haulway-services: serves the game's server-side files over HTTP"};
  std::string root, bind = "127.0.0.1";
  int port = 8080;
  app.add_option("--root", root, "Folder to serve (the game's content/services)")->required()->check(CLI::ExistingDirectory);
  app.add_option("--port", port, "Port to listen on (0: a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--bind", bind, "Address to listen on (default loopback only; 0.0.0.0 for every interface)");
  CLI11_PARSE(app, argc, argv);

  host::StaticHost server(root);
  std::mutex out;
  server.requestLog = [&out](const std::string& line) {
    std::lock_guard lock(out);
    std::cout << line << std::endl;
  };
  if (!server.Start(bind, port)) {
    std::cerr << "haulway-services: " << server.error << "\n";
    return 1;
  }
  {
    std::lock_guard lock(out);
    std::cout << "serving " << server.Root().string() << " on " << server.BaseUrl() << std::endl;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!stopRequested) pause();
  server.Stop();
  return 0;
}
