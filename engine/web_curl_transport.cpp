// The desktop's web transport: libcurl's multi interface, driven from the
// request layer's Poll() on the main thread, no worker threads. Bodies are
// capped while they arrive; certificates are checked; only http and https,
// also behind a redirect.
#include <curl/curl.h>

#include <algorithm>
#include <unordered_map>

#include "engine/log.h"
#include "engine/web_transport.h"

namespace engine {

namespace {

constexpr long kMaxRedirects = 5;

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
  CurlTransport() {
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (curlReady) multi = curl_multi_init();
    if (!multi) LogError("web", "libcurl", "could not start; every request will fail");
  }

  ~CurlTransport() override {
    for (auto& [id, t] : transfers) Drop(*t);
    transfers.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  bool Start(Id id, const Transfer& transfer) override {
    if (!multi) return false;
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    auto t = std::make_unique<CurlTransfer>();
    t->id = id;
    t->easy = easy;
    t->cap = transfer.cap;
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Plain web addresses only, also behind a redirect (no file://, no other schemes).
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, std::max(1L, transfer.connectTimeout));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, std::max(1L, transfer.transferTimeout));
    // A declared length over the cap stops the transfer before the body comes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Haulway/1.0");
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      curl_easy_cleanup(easy);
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
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait * 1000.0 + 0.5), &ready);
      due = true;
    }
    if (!due) {
      long timerMs = -1;
      curl_multi_timeout(multi, &timerMs);
      int ready = 0;
      due = timerMs == 0 || (curl_multi_wait(multi, nullptr, 0, 0, &ready) == CURLM_OK && ready > 0);
    }
    int running = 0;
    if (due) curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CurlTransfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      const CURLcode code = msg->data.result;
      const auto it = t ? transfers.find(t->id) : transfers.end();
      if (it == transfers.end()) continue;
      TransferEnd end;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &end.status);
      if (t->overCap || code == CURLE_FILESIZE_EXCEEDED) {
        end.outcome = TransferEnd::Outcome::OverCap;
      } else if (code != CURLE_OK) {
        end.outcome = TransferEnd::Outcome::Failed;
        end.error = t->errorText[0] ? t->errorText : curl_easy_strerror(code);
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
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }

  CURLM* multi = nullptr;
  std::unordered_map<Id, std::unique_ptr<CurlTransfer>> transfers;
  bool added = false;  // a transfer was added since the last Drive
};

}  // namespace

std::unique_ptr<WebTransport> MakePlatformTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace engine
