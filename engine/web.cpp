// Web requests over the platform's transport (engine/web_transport.h).
// Poll() drives every transfer without blocking and delivers what has
// finished in that same frame: routine wake-ups, owned callbacks, one log
// line per request. The result classes are decided here, the same for every
// transport; pictures are decoded with stb_image after a size check of their
// header, in that frame or, when decodeOnWorker is set, on a worker thread
// that touches nothing but the body it was given, its result taken in by a
// later Poll().
#include "engine/web.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <future>
#include <utility>

#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/web_transport.h"

namespace engine {

namespace {

bool IsWebUrl(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// The URL as the log shows it: control characters escaped, so a URL made
// from outside text can never start a log line of its own.
std::string ForLog(std::string_view url) {
  std::string out;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

// A picture unpacked, or why not. Made from the body alone, so it can be
// made on a worker thread.
struct Decoded {
  std::shared_ptr<Picture> picture;
  std::string error;
};

namespace {

Decoded DecodePicture(const std::string& body, int maxSide) {
  const auto* bytes = reinterpret_cast<const stbi_uc*>(body.data());
  const int length = static_cast<int>(body.size());
  int w = 0, h = 0, channels = 0;
  // The header first: a huge picture is refused before anything is unpacked.
  if (!stbi_info_from_memory(bytes, length, &w, &h, &channels))
    return {nullptr, fmt::format("not a picture ({})", stbi_failure_reason() ? stbi_failure_reason() : "unknown format")};
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
    return {nullptr, fmt::format("picture of {}x{} is over the {} limit", w, h, maxSide)};
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
  if (!pixels)
    return {nullptr, fmt::format("picture does not decode ({})", stbi_failure_reason() ? stbi_failure_reason() : "unknown")};
  auto picture = std::make_shared<Picture>();
  picture->width = w;
  picture->height = h;
  picture->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return {std::move(picture), {}};
}

}  // namespace

struct WebRequest::State {
  WebKind kind;
  std::string url;
  bool done = false;
  WebResponse response;
  Routine::Handle waiter;
  // Transfer side, owned by the service while the request is in flight.
  WebServiceImpl* service = nullptr;  // cleared when the request ends or the service goes
  WebTransport::Id transfer = 0;      // 0: none running (never started, or ended)
  std::future<struct Decoded> decoding;  // a picture on the worker
};

struct WebServiceImpl {
  struct Owned {
    const Component* owner;
    std::shared_ptr<WebRequest::State> state;
    std::function<void(const WebResponse&)> done;
  };
  WebService* outer = nullptr;
  std::unique_ptr<WebTransport> transport;
  WebTransport::Id lastTransfer = 0;
  std::vector<std::shared_ptr<WebRequest::State>> inFlight;
  std::vector<std::shared_ptr<WebRequest::State>> decoding;  // transfers done, pictures on the worker
  std::vector<Owned> owned;

  void Start(const std::shared_ptr<WebRequest::State>& s);
  void Cancel(WebRequest::State* s);
  void Release(WebRequest::State& s);
  std::size_t Cap(const WebRequest::State& s) const { return s.kind == WebKind::Text ? outer->textCap : outer->pictureCap; }
  // Ends a transfer (nothing: it never started); false while its picture is
  // still being decoded on the worker.
  bool Finish(WebRequest::State& s, TransferEnd* end);
  void TakeIn(WebRequest::State& s, Decoded decoded);
  void Complete(WebRequest::State& s);
};

void WebServiceImpl::Start(const std::shared_ptr<WebRequest::State>& s) {
  s->service = this;
  inFlight.push_back(s);
  if (!IsWebUrl(s->url) || !transport) return;  // fails in the next Poll, like any other connection error
  const WebTransport::Id id = ++lastTransfer;
  if (transport->Start(id, Transfer{s->url, Cap(*s), outer->connectTimeout, outer->transferTimeout})) s->transfer = id;
}

void WebServiceImpl::Release(WebRequest::State& s) {
  if (s.transfer) {
    transport->Cancel(s.transfer);
    s.transfer = 0;
  }
  s.service = nullptr;
}

void WebServiceImpl::Cancel(WebRequest::State* s) {
  Release(*s);
  std::erase_if(inFlight, [&](const auto& p) { return p.get() == s; });
  std::erase_if(decoding, [&](const auto& p) { return p.get() == s; });  // waits for its worker, if any
}

void WebServiceImpl::TakeIn(WebRequest::State& s, Decoded decoded) {
  if (decoded.picture) {
    s.response.picture = std::move(decoded.picture);
    return;
  }
  s.response.result = WebResult::DataProcessingError;
  s.response.error = std::move(decoded.error);
}

bool WebServiceImpl::Finish(WebRequest::State& s, TransferEnd* end) {
  WebResponse& r = s.response;
  s.transfer = 0;  // the transport is done with it
  if (end) r.status = end->status;
  if (!end) {
    r.result = WebResult::ConnectionError;
    r.error = IsWebUrl(s.url)        ? "the transfer could not start"
              : outer->baseUrl.empty() ? "no services host"
                                       : "not an http or https address";
  } else if (r.status >= 400) {
    // The server answered with an error, whatever became of its body.
    r.result = WebResult::ProtocolError;
    r.error = fmt::format("HTTP {}", r.status);
    if (end->outcome == TransferEnd::Outcome::Done) r.body = std::move(end->body);
  } else if (end->outcome == TransferEnd::Outcome::OverCap) {
    r.result = WebResult::DataProcessingError;
    r.error = fmt::format("body over the {} byte limit", Cap(s));
  } else if (end->outcome == TransferEnd::Outcome::Failed) {
    r.result = WebResult::ConnectionError;
    r.error = std::move(end->error);
  } else {
    r.result = WebResult::Success;
    if (s.kind == WebKind::Text) {
      r.body = std::move(end->body);
    } else if (outer->decodeOnWorker) {
      s.decoding = std::async(std::launch::async, [body = std::move(end->body), side = outer->maxPictureSide] {
        return DecodePicture(body, side);
      });
      Release(s);
      return false;
    } else {
      TakeIn(s, DecodePicture(end->body, outer->maxPictureSide));
    }
  }
  Release(s);
  Complete(s);
  return true;
}

void WebServiceImpl::Complete(WebRequest::State& s) {
  const WebResponse& r = s.response;
  s.done = true;
  if (r.result == WebResult::Success)
    Log(fmt::format("[web] GET {}: {}", ForLog(s.url), WebResultName(r.result)));
  else
    Log(fmt::format("[web] GET {}: {} ({})", ForLog(s.url), WebResultName(r.result), r.error));
  if (s.waiter) s.waiter.promise().wakeFrame = s.waiter.promise().scheduler->Frame();
}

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
    : state(std::make_shared<State>()) {
  state->kind = kind;
  state->url = std::move(url);
  service.impl->Start(state);
  impl = service.impl.get();
}

WebRequest::WebRequest(WebRequest&& other) noexcept
    : state(std::exchange(other.state, {})), impl(std::exchange(other.impl, nullptr)) {}

WebRequest::~WebRequest() {
  if (!state) return;
  state->waiter = {};
  // state->service, not impl: it is cleared if the service went first.
  if (!state->done && state->service) state->service->Cancel(state.get());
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

WebService::WebService() : impl(std::make_unique<Impl>()) {
  impl->outer = this;
  impl->transport = MakePlatformTransport();
}

WebService::~WebService() {
  for (auto& s : impl->inFlight) impl->Release(*s);
  impl->inFlight.clear();
  impl->decoding.clear();  // waits for the workers
}

void WebService::Get(Component& owner, WebKind kind, std::string url,
                     std::function<void(const WebResponse&)> done) {
  auto s = std::make_shared<WebRequest::State>();
  s->kind = kind;
  s->url = std::move(url);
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

int WebService::InFlight() const { return static_cast<int>(impl->inFlight.size() + impl->decoding.size()); }

void WebService::Poll() {
  if (impl->inFlight.empty() && impl->decoding.empty()) return;
  // Pictures the worker has finished.
  for (auto it = impl->decoding.begin(); it != impl->decoding.end();) {
    if ((*it)->decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    auto keep = *it;
    it = impl->decoding.erase(it);
    impl->TakeIn(*keep, keep->decoding.get());
    impl->Complete(*keep);
  }
  if (impl->transport && !impl->inFlight.empty()) {
    std::vector<std::pair<WebTransport::Id, TransferEnd>> ended;
    impl->transport->Drive(pollWait, ended);
    for (auto& [id, end] : ended) {
      auto it = std::find_if(impl->inFlight.begin(), impl->inFlight.end(),
                             [id = id](const auto& p) { return p->transfer == id; });
      if (it == impl->inFlight.end()) continue;
      auto keep = *it;
      impl->inFlight.erase(it);
      if (!impl->Finish(*keep, &end)) impl->decoding.push_back(keep);
    }
  }
  // Requests that never had a transfer (no transport, not a web address).
  for (auto it = impl->inFlight.begin(); it != impl->inFlight.end();) {
    if ((*it)->transfer) {
      ++it;
      continue;
    }
    auto keep = *it;
    it = impl->inFlight.erase(it);
    impl->Finish(*keep, nullptr);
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
