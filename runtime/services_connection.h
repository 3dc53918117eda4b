// Points the engine's web service at the game's services host: the server
// named on the command line, no server at all, or by default our own host
// started here on 127.0.0.1 (a free port) serving services/ in the game's
// content root, so every fetch goes over real HTTP.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Engine;
}
namespace host {
class StaticHost;
}

namespace runtime {

struct ServicesOptions {
  std::string url;                           // "--services": empty (our own host), "none", or a base URL
  std::optional<std::filesystem::path> root;  // "--services-root": what our own host serves
};

// "none", or an http/https URL; an empty text for a good value, else what is wrong.
std::string CheckServicesOption(const std::string& value);

// Keeps the in-process host (if any) running while it lives.
class ServicesConnection {
 public:
  ServicesConnection(engine::Engine& engine, const ServicesOptions& options);
  ~ServicesConnection();
  ServicesConnection(const ServicesConnection&) = delete;
  ServicesConnection& operator=(const ServicesConnection&) = delete;

 private:
  std::unique_ptr<host::StaticHost> host;
};

}  // namespace runtime
