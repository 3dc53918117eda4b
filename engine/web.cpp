// Web requests on libcurl's multi interface. Poll() drives every transfer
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
#include <fmt/format.h>
#include <future>
#include <utility>

#include "engine/log.h"
#include "engine/scheduler.h"

namespace engine {

namespace {

constexpr long kMaxRedirects = 5;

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
  CURL* easy = nullptr;
  std::size_t cap = 0;
  bool overCap = false;
  std::string received;
  char errorText[CURL_ERROR_SIZE] = {};
  std::future<struct Decoded> decoding;  // a picture on the worker
};

struct WebServiceImpl {
  struct Owned {
    const Component* owner;
    std::shared_ptr<WebRequest::State> state;
    std::function<void(const WebResponse&)> done;
  };
  WebService* outer = nullptr;
  CURLM* multi = nullptr;
  std::vector<std::shared_ptr<WebRequest::State>> inFlight;
  std::vector<std::shared_ptr<WebRequest::State>> decoding;  // transfers done, pictures on the worker
  std::vector<Owned> owned;
  bool added = false;  // a transfer was added since the last Poll

  void Start(const std::shared_ptr<WebRequest::State>& s);
  void Cancel(WebRequest::State* s);
  void Release(WebRequest::State& s);
  // Ends a transfer; false while its picture is still being decoded on the worker.
  bool Finish(WebRequest::State& s, CURLcode code);
  void TakeIn(WebRequest::State& s, Decoded decoded);
  void Complete(WebRequest::State& s);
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

void WebServiceImpl::Start(const std::shared_ptr<WebRequest::State>& s) {
  s->service = this;
  inFlight.push_back(s);
  if (!IsWebUrl(s->url)) return;  // fails in the next Poll, like any other connection error
  CURL* easy = curl_easy_init();
  if (!easy) return;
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
  added = true;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    s->easy = nullptr;
  }
}

void WebServiceImpl::Release(WebRequest::State& s) {
  if (s.easy) {
    curl_multi_remove_handle(multi, s.easy);
    curl_easy_cleanup(s.easy);
    s.easy = nullptr;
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

bool WebServiceImpl::Finish(WebRequest::State& s, CURLcode code) {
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
  static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  impl->outer = this;
  if (curlReady) impl->multi = curl_multi_init();
  if (!impl->multi) LogError("web", "libcurl", "could not start; every request will fail");
}

WebService::~WebService() {
  for (auto& s : impl->inFlight) impl->Release(*s);
  impl->inFlight.clear();
  impl->decoding.clear();  // waits for the workers
  if (impl->multi) curl_multi_cleanup(impl->multi);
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
  if (impl->multi && !impl->inFlight.empty()) {
    // Transfers only move when a socket is ready or a timer ran out: one
    // poll over every socket tells, which costs far less than a pass
    // through every transfer each frame.
    bool due = std::exchange(impl->added, false);
    if (!due && pollWait > 0) {
      int ready = 0;
      curl_multi_poll(impl->multi, nullptr, 0, static_cast<int>(pollWait * 1000.0 + 0.5), &ready);
      due = true;
    }
    if (!due) {
      long timerMs = -1;
      curl_multi_timeout(impl->multi, &timerMs);
      int ready = 0;
      due = timerMs == 0 || (curl_multi_wait(impl->multi, nullptr, 0, 0, &ready) == CURLM_OK && ready > 0);
    }
    int running = 0;
    if (due) curl_multi_perform(impl->multi, &running);
  }
  // Finished transfers, then requests that never had one (no client, not a web address).
  std::vector<std::shared_ptr<WebRequest::State>> finished;
  if (impl->multi) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl->multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      WebRequest::State* s = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &s);
      const CURLcode code = msg->data.result;
      auto it = std::find_if(impl->inFlight.begin(), impl->inFlight.end(), [&](const auto& p) { return p.get() == s; });
      if (it == impl->inFlight.end()) continue;
      auto keep = *it;
      impl->inFlight.erase(it);
      // Releases the handle: msg is not read after this.
      if (!impl->Finish(*keep, code)) impl->decoding.push_back(keep);
      finished.push_back(std::move(keep));
    }
  }
  for (auto it = impl->inFlight.begin(); it != impl->inFlight.end();) {
    if ((*it)->easy) {
      ++it;
      continue;
    }
    auto keep = *it;
    it = impl->inFlight.erase(it);
    impl->Finish(*keep, CURLE_COULDNT_CONNECT);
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
