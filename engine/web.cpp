// Web requests. This first cut has no HTTP client: every request ends in
// the next Poll() with a connection error, through the same delivery path
// (routine wake-up, owned callbacks, one log line) the real transfers use.
#include "engine/web.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/log.h"
#include "engine/scheduler.h"

namespace engine {

struct WebRequest::State {
  WebKind kind;
  std::string url;
  bool done = false;
  WebResponse response;
  Routine::Handle waiter;
};

struct WebServiceImpl {
  struct Owned {
    const Component* owner;
    std::shared_ptr<WebRequest::State> state;
    std::function<void(const WebResponse&)> done;
  };
  std::vector<std::shared_ptr<WebRequest::State>> inFlight;
  std::vector<Owned> owned;

  void Start(const std::shared_ptr<WebRequest::State>& s) { inFlight.push_back(s); }
  void Cancel(const WebRequest::State* s) {
    std::erase_if(inFlight, [&](const auto& p) { return p.get() == s; });
  }
};

const char* WebResultName(WebResult result) {
  switch (result) {
    case WebResult::Success: return "success";
    case WebResult::ConnectionError: return "connection error";
    case WebResult::ProtocolError: return "protocol error";
    case WebResult::DataProcessingError: return "data processing error";
  }
  return "unknown";
}

WebRequest::WebRequest(WebService& service, WebKind kind, std::string url)
    : state(std::make_shared<State>(State{kind, std::move(url), false, {}, {}})) {
  service.impl->Start(state);
  impl = service.impl.get();
}

WebRequest::WebRequest(WebRequest&& other) noexcept
    : state(std::exchange(other.state, {})), impl(std::exchange(other.impl, nullptr)) {}

WebRequest::~WebRequest() {
  if (!state) return;
  state->waiter = {};
  if (!state->done && impl) impl->Cancel(state.get());
}

bool WebRequest::await_ready() const noexcept { return state->done; }

void WebRequest::await_suspend(Routine::Handle h) noexcept {
  // Parked until the transfer ends; Poll() makes it due in that frame.
  state->waiter = h;
  h.promise().waitsForFrame = true;
  h.promise().wakeFrame = UINT64_MAX;
}

WebResponse WebRequest::await_resume() {
  state->waiter = {};
  return std::move(state->response);
}

WebService::WebService() : impl(std::make_unique<Impl>()) {}
WebService::~WebService() = default;

void WebService::Get(Component& owner, WebKind kind, std::string url,
                     std::function<void(const WebResponse&)> done) {
  auto s = std::make_shared<WebRequest::State>(WebRequest::State{kind, std::move(url), false, {}, {}});
  impl->Start(s);
  impl->owned.push_back({&owner, s, std::move(done)});
}

void WebService::CancelOwnedBy(const Component* owner) {
  for (auto it = impl->owned.begin(); it != impl->owned.end();) {
    if (it->owner != owner) {
      ++it;
      continue;
    }
    impl->Cancel(it->state.get());
    it = impl->owned.erase(it);
  }
}

std::string WebService::ServiceUrl(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return baseUrl + "/" + std::string(path);
}

int WebService::InFlight() const { return static_cast<int>(impl->inFlight.size()); }

void WebService::Poll() {
  std::vector<std::shared_ptr<WebRequest::State>> finished;
  finished.swap(impl->inFlight);
  for (auto& s : finished) {
    s->done = true;
    s->response.result = WebResult::ConnectionError;
    s->response.error = baseUrl.empty() ? "no services host" : "no HTTP client in this build";
    Log(fmt::format("[web] GET {}: {}", s->url, WebResultName(s->response.result)));
    if (s->waiter) s->waiter.promise().wakeFrame = s->waiter.promise().scheduler->Frame();
  }
  // Owned callbacks last, each taken out first: a callback may start or cancel requests.
  for (size_t i = 0; i < impl->owned.size();) {
    if (!impl->owned[i].state->done) {
      ++i;
      continue;
    }
    WebServiceImpl::Owned entry = std::move(impl->owned[i]);
    impl->owned.erase(impl->owned.begin() + static_cast<long>(i));
    try {
      entry.done(entry.state->response);
    } catch (const std::exception& e) {
      LogError("web", entry.state->url, e.what());
    }
  }
}

std::string PercentEncode(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  // "." and ".." are path steps even when unencoded characters: never let them through as a segment.
  if (out == "." || out == "..") {
    std::string dots;
    for (size_t i = 0; i < out.size(); ++i) dots += "%2E";
    return dots;
  }
  return out;
}

}  // namespace engine
