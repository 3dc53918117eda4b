// Web requests. The request layer (queues per host, the cap on transfers
// in flight, owners, completions, the log) over the platform's transport
// (engine/web_transport.h: libcurl's multi interface on the desktop, the
// browser's fetch in the page), which only begins, ends and drives transfers. Poll() drives every transfer
// without blocking and delivers what has finished in that same frame:
// routine wake-ups, owned callbacks, one log line per request. Bodies are
// capped while they arrive; pictures are decoded with stb_image after a
// size check of their header, in that frame or, when decodeOnWorker is
// set, on a worker thread that touches nothing but the body it was given,
// its result taken in by a later Poll().
#include "engine/web.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fmt/format.h>
#include <future>
#include <unordered_map>
#include <utility>

#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/web_transport.h"

namespace engine {

namespace {

bool IsWebUrl(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// The queue a request waits in: its scheme and authority ("http://host:port").
std::string HostOf(std::string_view url) {
  const size_t authority = url.find("://");
  if (authority == std::string_view::npos) return {};
  const size_t end = url.find_first_of("/?#", authority + 3);
  std::string host(url.substr(0, end));
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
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
  // Request side, owned by the service until the request ends.
  WebServiceImpl* service = nullptr;  // cleared when the request ends or is cancelled, or the service goes
  const Component* owner = nullptr;   // the callback form's owner
  std::function<void(const WebResponse&)> onDone;
  std::string host;
  bool waiting = false;  // in its host's queue, no transfer yet
  // Transfer side.
  WebTransport::Id transfer = 0;  // 0: none running (never started, or ended)
  std::size_t cap = 0;
  std::future<struct Decoded> decoding;  // a picture on the worker
};

struct WebServiceImpl {
  using StatePtr = std::shared_ptr<WebRequest::State>;
  // A host's transfers: how many run, and the requests waiting their turn
  // (first come, first served). A cancelled request stays in the queue
  // until its turn comes and is passed over then, so cancelling thousands
  // at once costs nothing per request.
  struct Host {
    int running = 0;
    std::deque<StatePtr> waiting;
  };
  WebService* outer = nullptr;
  std::unique_ptr<WebTransport> transport;
  WebTransport::Id lastTransfer = 0;
  std::unordered_map<std::string, Host> hosts;
  std::unordered_map<WebTransport::Id, StatePtr> running;  // by the id a finished transfer names
  std::vector<StatePtr> unstartable;  // fail as connection errors in the next Poll
  std::vector<StatePtr> decoding;     // transfers done, pictures on the worker
  std::unordered_multimap<const Component*, StatePtr> owned;
  std::vector<StatePtr> toDeliver;    // owned requests completed, callbacks not yet run
  int waitingCount = 0;

  // Request layer.
  void Submit(const StatePtr& s);
  void Cancel(WebRequest::State* s);
  void Promote(const std::string& host);
  void Ended(WebRequest::State& s);  // a transfer ended: its host has room for the next
  void TakeIn(WebRequest::State& s, Decoded decoded);
  void Complete(const StatePtr& s);
  void Disown(WebRequest::State& s);
  // Transfer layer.
  bool BeginTransfer(const StatePtr& s);
  void Release(WebRequest::State& s);
  void DriveTransfers(double pollWait);
  // Ends a transfer (nothing: it never started) and sorts its outcome into
  // a result class; false while its picture is still being decoded on the worker.
  bool Finish(const StatePtr& s, TransferEnd* end);
};

void WebServiceImpl::Submit(const StatePtr& s) {
  s->service = this;
  if (!IsWebUrl(s->url)) {
    unstartable.push_back(s);  // fails in the next Poll, like any other connection error
    return;
  }
  s->host = HostOf(s->url);
  Host& host = hosts[s->host];
  if (host.running >= std::max(1, outer->transfersPerHost)) {
    s->waiting = true;
    host.waiting.push_back(s);
    ++waitingCount;
    return;
  }
  if (BeginTransfer(s))
    ++host.running;
  else
    unstartable.push_back(s);
}

void WebServiceImpl::Promote(const std::string& name) {
  const auto found = hosts.find(name);
  if (found == hosts.end()) return;
  Host& host = found->second;
  while (host.running < std::max(1, outer->transfersPerHost) && !host.waiting.empty()) {
    StatePtr next = std::move(host.waiting.front());
    host.waiting.pop_front();
    if (!next->waiting) continue;  // cancelled while it waited
    next->waiting = false;
    --waitingCount;
    if (BeginTransfer(next))
      ++host.running;
    else
      unstartable.push_back(std::move(next));
  }
  if (host.running == 0 && host.waiting.empty()) hosts.erase(found);
}

void WebServiceImpl::Ended(WebRequest::State& s) {
  if (auto host = hosts.find(s.host); host != hosts.end()) --host->second.running;
  Promote(s.host);
}

void WebServiceImpl::Cancel(WebRequest::State* s) {
  s->service = nullptr;
  s->onDone = nullptr;
  if (s->waiting) {
    s->waiting = false;  // passed over when its turn comes
    --waitingCount;
    return;
  }
  if (const auto it = running.find(s->transfer); s->transfer && it != running.end()) {
    const StatePtr keep = it->second;
    running.erase(it);
    Release(*keep);
    Ended(*keep);
    return;
  }
  std::erase_if(unstartable, [&](const auto& p) { return p.get() == s; });
  std::erase_if(decoding, [&](const auto& p) { return p.get() == s; });  // waits for its worker, if any
}

void WebServiceImpl::Disown(WebRequest::State& s) {
  for (auto [it, end] = owned.equal_range(s.owner); it != end; ++it)
    if (it->second.get() == &s) {
      owned.erase(it);
      return;
    }
}

// The transfer layer: the platform's transport, by transfer id.

bool WebServiceImpl::BeginTransfer(const StatePtr& s) {
  if (!transport) return false;
  s->cap = s->kind == WebKind::Text ? outer->textCap : outer->pictureCap;
  const WebTransport::Id id = ++lastTransfer;
  if (!transport->Start(id, Transfer{s->url, s->cap, std::max(1L, outer->connectTimeout),
                                     std::max(1L, outer->transferTimeout)}))
    return false;
  s->transfer = id;
  running.emplace(id, s);
  return true;
}

void WebServiceImpl::Release(WebRequest::State& s) {
  if (s.transfer) {
    transport->Cancel(s.transfer);
    s.transfer = 0;
  }
}

void WebServiceImpl::TakeIn(WebRequest::State& s, Decoded decoded) {
  if (decoded.picture) {
    s.response.picture = std::move(decoded.picture);
    return;
  }
  s.response.result = WebResult::DataProcessingError;
  s.response.error = std::move(decoded.error);
}

bool WebServiceImpl::Finish(const StatePtr& request, TransferEnd* end) {
  WebRequest::State& s = *request;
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
    r.error = fmt::format("body over the {} byte limit", s.cap);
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
      return false;
    } else {
      TakeIn(s, DecodePicture(end->body, outer->maxPictureSide));
    }
  }
  Complete(request);
  return true;
}

void WebServiceImpl::Complete(const StatePtr& request) {
  WebRequest::State& s = *request;
  const WebResponse& r = s.response;
  s.done = true;
  s.service = nullptr;
  if (s.onDone) toDeliver.push_back(request);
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
  service.impl->Submit(state);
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
  // Requests that outlive the service must not reach back into it.
  for (auto& [state, s] : impl->running) {
    impl->Release(*s);
    s->service = nullptr;
  }
  for (auto& [name, host] : impl->hosts)
    for (auto& s : host.waiting) s->service = nullptr;
  for (auto* list : {&impl->unstartable, &impl->decoding})
    for (auto& s : *list) s->service = nullptr;
  impl->running.clear();
  impl->decoding.clear();  // waits for the workers
}

void WebService::Get(Component& owner, WebKind kind, std::string url,
                     std::function<void(const WebResponse&)> done) {
  auto s = std::make_shared<WebRequest::State>();
  s->kind = kind;
  s->url = std::move(url);
  s->owner = &owner;
  s->onDone = std::move(done);
  impl->owned.emplace(&owner, s);
  impl->Submit(s);
}

void WebService::CancelOwnedBy(const Component* owner) {
  auto [it, end] = impl->owned.equal_range(owner);
  if (it == end) return;
  // Taken out first: cancelling frees a host's turn, which starts others.
  std::vector<std::shared_ptr<WebRequest::State>> gone;
  for (; it != end; ++it) gone.push_back(std::move(it->second));
  impl->owned.erase(owner);
  for (auto& s : gone) {
    s->onDone = nullptr;  // also a completed one whose callback has not run yet
    if (!s->done) impl->Cancel(s.get());
  }
}

std::string WebService::ServiceUrl(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return baseUrl + "/" + std::string(path);
}

int WebService::InFlight() const {
  return static_cast<int>(impl->running.size() + impl->decoding.size() + impl->unstartable.size()) + impl->waitingCount;
}

int WebService::Transfers() const { return static_cast<int>(impl->running.size()); }

int WebService::Waiting() const { return impl->waitingCount; }

void WebServiceImpl::DriveTransfers(double pollWait) {
  if (!transport || running.empty()) return;
  std::vector<std::pair<WebTransport::Id, TransferEnd>> ended;
  transport->Drive(pollWait, ended);
  // Finished transfers, found by the id each one names.
  for (auto& [id, end] : ended) {
    const auto it = running.find(id);
    if (it == running.end()) continue;
    const StatePtr keep = std::move(it->second);
    running.erase(it);
    if (!Finish(keep, &end)) decoding.push_back(keep);
    Ended(*keep);
  }
}

[[gnu::hot]] void WebService::Poll() {
  if (InFlight() == 0 && impl->toDeliver.empty()) return;
  // Pictures the worker has finished.
  for (auto it = impl->decoding.begin(); it != impl->decoding.end();) {
    if ((*it)->decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    auto keep = *it;
    it = impl->decoding.erase(it);
    impl->TakeIn(*keep, keep->decoding.get());
    impl->Complete(keep);
  }
  impl->DriveTransfers(pollWait);
  // Requests that never had a transfer (no client, not a web address).
  for (auto& s : std::exchange(impl->unstartable, {})) impl->Finish(s, nullptr);
  // Owned callbacks last, each taken out first: a callback may start or cancel requests.
  for (auto& s : std::exchange(impl->toDeliver, {})) {
    if (!s->onDone) continue;  // its owner went meanwhile
    const auto done = std::exchange(s->onDone, nullptr);
    impl->Disown(*s);
    try {
      done(s->response);
    } catch (const std::exception& e) {
      LogError("web", s->url, e.what());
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
