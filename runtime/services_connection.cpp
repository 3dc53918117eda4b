// Services host connection.
#include "runtime/services_connection.h"

#include <fmt/format.h>

#include "engine/content_root.h"
#include "engine/engine.h"
#include "engine/log.h"
#ifdef __EMSCRIPTEN__
#include "runtime/web/page.h"
namespace host {
class StaticHost {};  // never made in the page: the services are beside it
}  // namespace host
#else
#include "host/static_host.h"
#endif

namespace runtime {

std::string CheckServicesOption(const std::string& value) {
  if (value == "none") return {};
  const size_t scheme = value.starts_with("http://") ? 7 : value.starts_with("https://") ? 8 : 0;
  if (scheme == 0) return "an http:// or https:// base URL is wanted, or none";
  if (value.find_first_of(" \t\r\n?#") != std::string::npos) return "a base URL without spaces, query or fragment is wanted";
  // The host comes straight after the scheme: "http://" or "http:///x" name none.
  if (value.size() == scheme || value[scheme] == '/' || value[scheme] == ':' || value[scheme] == '@')
    return "a base URL with a host is wanted, e.g. http://127.0.0.1:8080";
  return {};
}

ServicesConnection::ServicesConnection(engine::Engine& engine, const ServicesOptions& options) {
  if (options.url == "none") {
    engine.web.baseUrl.clear();
    engine::Log("services: none (every fetch fails as a connection error)");
    return;
  }
  if (!options.url.empty()) {
    std::string base = options.url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    engine.web.baseUrl = base;
    engine::Log(fmt::format("services: {}", base));
    return;
  }
#ifdef __EMSCRIPTEN__
  // No host in the page: the services are the site's services/ folder.
  engine.web.baseUrl = web::PageServicesUrl();
  if (engine.web.baseUrl.empty())
    engine::Log("services: none (no page to find services/ beside; give --services URL)");
  else
    engine::Log(fmt::format("services: {} (beside the page)", engine.web.baseUrl));
#else
  const std::filesystem::path root = options.root.value_or(engine::ContentRoot() / "services");
  host = std::make_unique<host::StaticHost>(root);
  // The game exits at once, whatever the web service still holds open: no
  // connection is left idle. A timeout of 0 would also drop a connection
  // whose first request comes a moment after it opened (a busy frame), so
  // the fetch failed as a connection error on a working host.
  host->oneRequestPerConnection = true;
  host->workerThreads = 4;     // a game's handful of small files
  if (!host->Start("127.0.0.1", 0)) {
    engine::LogError("services", root.string(), host->error + "; running with no server");
    host.reset();
    engine.web.baseUrl.clear();
    return;
  }
  engine.web.baseUrl = host->BaseUrl();
  engine::Log(fmt::format("services: {} (our own host, serving {})", engine.web.baseUrl, host->Root().string()));
#endif
}

ServicesConnection::~ServicesConnection() = default;

}  // namespace runtime
