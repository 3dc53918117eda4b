// The desktop's web transport: libcurl's multi interface, driven from the
// request layer's Poll() on the main thread, no worker threads. Bodies are
// capped while they arrive; certificates are checked; only http and https,
// also behind a redirect. libcurl itself is opened when the first
// transport is made, not when the program starts: it brings some thirty
// libraries (TLS, Kerberos, LDAP, ...), and a program that loads them all
// before its first line is slower to show its window.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <type_traits>
#include <unordered_map>

#include "engine/log.h"
#include "engine/web_transport.h"

namespace engine {

namespace {

constexpr long kMaxRedirects = 5;
// The ABI the headers describe (libcurl 7 and 8 alike).
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The part of libcurl the transport calls.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_timeout) multi_timeout = nullptr;
  decltype(&curl_multi_wait) multi_wait = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
};

// libcurl, opened and started once for the process (kept open to its end);
// null, with a log line, when it is missing or cannot start.
const Curl* OpenCurl() {
  static const Curl* const opened = []() -> const Curl* {
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      LogError("web", kCurlLibrary, why ? why : "cannot be loaded");
      return nullptr;
    }
    static Curl curl;
    std::string missing;
    const auto find = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      if (!function) missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    find(curl.global_init, "curl_global_init");
    find(curl.multi_init, "curl_multi_init");
    find(curl.multi_cleanup, "curl_multi_cleanup");
    find(curl.multi_add_handle, "curl_multi_add_handle");
    find(curl.multi_remove_handle, "curl_multi_remove_handle");
    find(curl.multi_poll, "curl_multi_poll");
    find(curl.multi_timeout, "curl_multi_timeout");
    find(curl.multi_wait, "curl_multi_wait");
    find(curl.multi_perform, "curl_multi_perform");
    find(curl.multi_info_read, "curl_multi_info_read");
    find(curl.easy_init, "curl_easy_init");
    find(curl.easy_cleanup, "curl_easy_cleanup");
    find(curl.easy_setopt, "curl_easy_setopt");
    find(curl.easy_getinfo, "curl_easy_getinfo");
    find(curl.easy_strerror, "curl_easy_strerror");
    if (!missing.empty()) {
      LogError("web", kCurlLibrary, "has no " + missing);
      return nullptr;
    }
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &curl;
  }();
  return opened;
}

struct CurlTransfer {
  WebTransport::Id id = 0;
  CURL* easy = nullptr;
  std::size_t cap = 0;
  bool overCap = false;
  std::string received;
  char errorText[CURL_ERROR_SIZE] = {};
};

// Appends arriving body bytes; past the cap the transfer is cut off (a
// write callback that takes fewer bytes than offered aborts it).
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlTransfer*>(user);
  const size_t bytes = size * count;
  if (t->received.size() + bytes > t->cap) {
    t->overCap = true;
    return 0;
  }
  t->received.append(data, bytes);
  return bytes;
}

class CurlTransport final : public WebTransport {
 public:
  CurlTransport() : curl(OpenCurl()) {
    if (curl) multi = curl->multi_init();
    if (!multi) LogError("web", "libcurl", "could not start; every request will fail");
  }

  ~CurlTransport() override {
    for (auto& [id, t] : transfers) Drop(*t);
    transfers.clear();
    if (multi) curl->multi_cleanup(multi);
  }

  bool Start(Id id, const Transfer& transfer) override {
    if (!multi) return false;
    CURL* easy = curl->easy_init();
    if (!easy) return false;
    auto t = std::make_unique<CurlTransfer>();
    t->id = id;
    t->easy = easy;
    t->cap = transfer.cap;
    curl->easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl->easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Plain web addresses only, also behind a redirect (no file://, no other schemes).
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, std::max(1L, transfer.connectTimeout));
    curl->easy_setopt(easy, CURLOPT_TIMEOUT, std::max(1L, transfer.transferTimeout));
    // A declared length over the cap stops the transfer before the body comes.
    curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
    curl->easy_setopt(easy, CURLOPT_USERAGENT, "Haulway/1.0");
    if (curl->multi_add_handle(multi, easy) != CURLM_OK) {
      curl->easy_cleanup(easy);
      return false;
    }
    added = true;
    transfers[id] = std::move(t);
    return true;
  }

  void Cancel(Id id) override {
    const auto it = transfers.find(id);
    if (it == transfers.end()) return;
    Drop(*it->second);
    transfers.erase(it);
  }

  void Drive(double wait, std::vector<std::pair<Id, TransferEnd>>& ended) override {
    if (!multi || transfers.empty()) return;
    // Transfers only move when a socket is ready or a timer ran out: one
    // poll over every socket tells, which costs far less than a pass
    // through every transfer each frame.
    bool due = std::exchange(added, false);
    if (!due && wait > 0) {
      int ready = 0;
      curl->multi_poll(multi, nullptr, 0, static_cast<int>(wait * 1000.0 + 0.5), &ready);
      due = true;
    }
    if (!due) {
      long timerMs = -1;
      curl->multi_timeout(multi, &timerMs);
      int ready = 0;
      due = timerMs == 0 || (curl->multi_wait(multi, nullptr, 0, 0, &ready) == CURLM_OK && ready > 0);
    }
    int running = 0;
    if (due) curl->multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl->multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CurlTransfer* t = nullptr;
      curl->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      const CURLcode code = msg->data.result;
      const auto it = t ? transfers.find(t->id) : transfers.end();
      if (it == transfers.end()) continue;
      TransferEnd end;
      curl->easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &end.status);
      if (t->overCap || code == CURLE_FILESIZE_EXCEEDED) {
        end.outcome = TransferEnd::Outcome::OverCap;
      } else if (code != CURLE_OK) {
        end.outcome = TransferEnd::Outcome::Failed;
        end.error = t->errorText[0] ? t->errorText : curl->easy_strerror(code);
      } else {
        end.outcome = TransferEnd::Outcome::Done;
        end.body = std::move(t->received);
      }
      const Id id = t->id;
      // Releases the handle: msg is not read after this.
      Drop(*t);
      transfers.erase(it);
      ended.emplace_back(id, std::move(end));
    }
  }

 private:
  void Drop(CurlTransfer& t) {
    if (!t.easy) return;
    curl->multi_remove_handle(multi, t.easy);
    curl->easy_cleanup(t.easy);
    t.easy = nullptr;
  }

  const Curl* curl = nullptr;
  CURLM* multi = nullptr;
  std::unordered_map<Id, std::unique_ptr<CurlTransfer>> transfers;
  bool added = false;  // a transfer was added since the last Drive
};

}  // namespace

std::unique_ptr<WebTransport> MakePlatformTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace engine
