// The web build's transport for engine/web: the JavaScript fetch API
// (runtime/web/haulway_lib.js), in the page and under node alike. Nothing
// here blocks: transfers run on the JS side and the ones that ended are
// taken in by Drive(). Under node, whose headless frames take no real
// time, Drive() may wait up to the frame's length for one to end, as the
// desktop's transport does.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/web_transport.h"

extern "C" {
// JS side (haulway_lib.js). Ids are small integers the JS side keys on.
int haulway_fetch_start(int id, const char* url, double cap, double connectMs, double totalMs);
void haulway_fetch_cancel(int id);
// The next ended transfer: 1 and its fields, or 0 when none has ended
// (after waiting up to waitMs for one, where the platform can wait).
int haulway_fetch_next(double waitMs, int* id, int* outcome, int* status, int* bodyLength, int* errorLength);
// Copies the body and error text of the transfer haulway_fetch_next gave, and forgets it.
void haulway_fetch_read(char* body, char* error);
}

namespace engine {

namespace {

class FetchTransport final : public WebTransport {
 public:
  ~FetchTransport() override {
    for (const auto& [js, id] : running) haulway_fetch_cancel(js);
  }

  bool Start(Id id, const Transfer& transfer) override {
    const int js = ++lastJs;
    if (!haulway_fetch_start(js, transfer.url.c_str(), static_cast<double>(transfer.cap),
                             transfer.connectTimeout * 1000.0, transfer.transferTimeout * 1000.0))
      return false;
    running[js] = id;
    return true;
  }

  void Cancel(Id id) override {
    for (auto it = running.begin(); it != running.end(); ++it) {
      if (it->second != id) continue;
      haulway_fetch_cancel(it->first);
      running.erase(it);
      return;
    }
  }

  void Drive(double wait, std::vector<std::pair<Id, TransferEnd>>& ended) override {
    double waitMs = running.empty() ? 0.0 : wait * 1000.0;
    int js = 0, outcome = 0, status = 0, bodyLength = 0, errorLength = 0;
    while (haulway_fetch_next(waitMs, &js, &outcome, &status, &bodyLength, &errorLength)) {
      waitMs = 0;  // one wait a frame, as on the desktop
      TransferEnd end;
      end.outcome = static_cast<TransferEnd::Outcome>(outcome);
      end.status = status;
      end.body.resize(static_cast<size_t>(bodyLength));
      end.error.resize(static_cast<size_t>(errorLength));
      haulway_fetch_read(end.body.data(), end.error.data());
      const auto it = running.find(js);
      if (it == running.end()) continue;  // cancelled while it ended
      ended.emplace_back(it->second, std::move(end));
      running.erase(it);
    }
  }

 private:
  std::unordered_map<int, Id> running;  // JS id -> the request layer's id
  int lastJs = 0;
};

}  // namespace

std::unique_ptr<WebTransport> MakePlatformTransport() { return std::make_unique<FetchTransport>(); }

}  // namespace engine
