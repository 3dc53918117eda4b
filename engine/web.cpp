// Web requests. Two layers: the request layer (queues per host, the cap on
// transfers in flight, owners, completions, the log) and the transfer
// layer on libcurl's multi interface (everything that names curl), which
// only begins, ends and drives transfers. Poll() drives every transfer
// without blocking and delivers what has finished in that same frame:
// routine wake-ups, owned callbacks, one log line per request. Bodies are
// capped while they arrive; pictures are decoded with stb_image after a
// size check of their header, in that frame or, when decodeOnWorker is
// set, on a worker thread that touches nothing but the body it was given,
// its result taken in by a later Poll().
#include "engine/web.h"

#include <curl/curl.h>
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

namespace engine {

namespace {

constexpr long kMaxRedirects = 5;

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
  // Transfer side (libcurl).
  CURL* easy = nullptr;
  std::size_t cap = 0;
  bool overCap = false;
  std::string received;
  char errorText[CURL_ERROR_SIZE] = {};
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
  CURLM* multi = nullptr;
  std::unordered_map<std::string, Host> hosts;
  std::unordered_map<const WebRequest::State*, StatePtr> running;  // by the pointer a finished transfer names
  std::vector<StatePtr> unstartable;  // fail as connection errors in the next Poll
  std::vector<StatePtr> decoding;     // transfers done, pictures on the worker
  std::unordered_multimap<const Component*, StatePtr> owned;
  std::vector<StatePtr> toDeliver;    // owned requests completed, callbacks not yet run
  int waitingCount = 0;
  bool added = false;  // a transfer was added since the last Poll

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
  // Ends a transfer and sorts its outcome into a result class; false while
  // its picture is still being decoded on the worker.
  bool Finish(const StatePtr& s, CURLcode code);
};

namespace {

// Appends arriving body bytes; past the cap the transfer is cut off (a
// write callback that takes fewer bytes than offered aborts it).
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<WebRequest::State*>(user);
  const size_t bytes = size * count;
  if (s->received.size() + bytes > s->cap) {
    s->overCap = true;
    return 0;
  }
  s->received.append(data, bytes);
  return bytes;
}

}  // namespace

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
  if (const auto it = running.find(s); it != running.end()) {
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

// The transfer layer: libcurl's easy handles on one multi handle.

bool WebServiceImpl::BeginTransfer(const StatePtr& s) {
  if (!multi) return false;
  CURL* easy = curl_easy_init();
  if (!easy) return false;
  s->easy = easy;
  s->cap = s->kind == WebKind::Text ? outer->textCap : outer->pictureCap;
  curl_easy_setopt(easy, CURLOPT_URL, s->url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, s.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, s.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, s->errorText);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Plain web addresses only, also behind a redirect (no file://, no other schemes).
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, std::max(1L, outer->connectTimeout));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, std::max(1L, outer->transferTimeout));
  // A declared length over the cap stops the transfer before the body comes.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s->cap));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Haulway/1.0");
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    s->easy = nullptr;
    return false;
  }
  added = true;
  running.emplace(s.get(), s);
  return true;
}

void WebServiceImpl::Release(WebRequest::State& s) {
  if (s.easy) {
    curl_multi_remove_handle(multi, s.easy);
    curl_easy_cleanup(s.easy);
    s.easy = nullptr;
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

bool WebServiceImpl::Finish(const StatePtr& request, CURLcode code) {
  WebRequest::State& s = *request;
  WebResponse& r = s.response;
  if (s.easy) curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &r.status);
  if (!s.easy) {
    r.result = WebResult::ConnectionError;
    r.error = IsWebUrl(s.url)        ? "the transfer could not start"
              : outer->baseUrl.empty() ? "no services host"
                                       : "not an http or https address";
  } else if (r.status >= 400) {
    // The server answered with an error, whatever became of its body.
    r.result = WebResult::ProtocolError;
    r.error = fmt::format("HTTP {}", r.status);
    if (code == CURLE_OK) r.body = std::move(s.received);
  } else if (s.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    r.result = WebResult::DataProcessingError;
    r.error = fmt::format("body over the {} byte limit", s.cap);
  } else if (code != CURLE_OK) {
    r.result = WebResult::ConnectionError;
    r.error = s.errorText[0] ? s.errorText : curl_easy_strerror(code);
  } else {
    r.result = WebResult::Success;
    if (s.kind == WebKind::Text) {
      r.body = std::move(s.received);
    } else if (outer->decodeOnWorker) {
      s.decoding = std::async(std::launch::async, [body = std::move(s.received), side = outer->maxPictureSide] {
        return DecodePicture(body, side);
      });
      s.received = {};
      Release(s);
      return false;
    } else {
      TakeIn(s, DecodePicture(s.received, outer->maxPictureSide));
    }
  }
  s.received = {};
  Release(s);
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
  static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  impl->outer = this;
  if (curlReady) impl->multi = curl_multi_init();
  if (!impl->multi) LogError("web", "libcurl", "could not start; every request will fail");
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
  if (impl->multi) curl_multi_cleanup(impl->multi);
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
  if (!multi || running.empty()) return;
  // Transfers only move when a socket is ready or a timer ran out: one
  // poll over every socket tells, which costs far less than a pass
  // through every transfer each frame.
  bool due = std::exchange(added, false);
  if (!due && pollWait > 0) {
    int ready = 0;
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(pollWait * 1000.0 + 0.5), &ready);
    due = true;
  }
  if (!due) {
    long timerMs = -1;
    curl_multi_timeout(multi, &timerMs);
    int ready = 0;
    due = timerMs == 0 || (curl_multi_wait(multi, nullptr, 0, 0, &ready) == CURLM_OK && ready > 0);
  }
  int stillRunning = 0;
  if (due) curl_multi_perform(multi, &stillRunning);
  // Finished transfers, found by the request each one names.
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebRequest::State* s = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &s);
    const CURLcode code = msg->data.result;
    const auto it = running.find(s);
    if (it == running.end()) continue;
    const StatePtr keep = std::move(it->second);
    running.erase(it);
    // Releases the handle: msg is not read after this.
    if (!Finish(keep, code)) decoding.push_back(keep);
    Ended(*keep);
  }
}

void WebService::Poll() {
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
  for (auto& s : std::exchange(impl->unstartable, {})) impl->Finish(s, CURLE_COULDNT_CONNECT);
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
