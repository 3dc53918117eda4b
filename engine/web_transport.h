// The transport under the web service: it only moves bytes. The request
// layer (engine/web.cpp) keeps everything else the same on every platform:
// the body caps and time-outs it asks for, the result classes, picture
// decoding, the log lines and the completions. The desktop's transport is
// libcurl's multi interface (engine/web_curl_transport.cpp); the browser's
// is its fetch (runtime/web/). Main thread only, never blocking a frame
// longer than the wait it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// One GET as the request layer asks for it.
struct Transfer {
  std::string url;             // http:// or https:// (checked before it gets here)
  std::size_t cap = 0;         // body bytes taken; a longer body ends the transfer as OverCap
  long connectTimeout = 10;    // seconds to an answer
  long transferTimeout = 30;   // seconds for the whole transfer
};

// How a transfer ended.
struct TransferEnd {
  enum class Outcome {
    Done,     // an answer came whole (of any status)
    OverCap,  // the body (or its declared length) went over the cap
    Failed,   // no usable answer: refused, unreachable, timed out, cut off
  };
  Outcome outcome = Outcome::Failed;
  long status = 0;   // HTTP status, 0 when none came
  std::string body;  // with Done
  std::string error; // with Failed: what went wrong, for the log
};

class WebTransport {
 public:
  using Id = std::uint64_t;
  virtual ~WebTransport() = default;
  // False when the transfer cannot start at all (a connection error).
  virtual bool Start(Id id, const Transfer& transfer) = 0;
  // Drops a transfer that has not ended; nothing is reported for it.
  virtual void Cancel(Id id) = 0;
  // Moves the transfers on and appends those that ended. With `wait` > 0
  // it may wait that many seconds for network activity (headless runs).
  virtual void Drive(double wait, std::vector<std::pair<Id, TransferEnd>>& ended) = 0;
};

// The transport of the platform the game is built for; defined by that
// platform's back end (libcurl on the desktop, fetch in the browser).
std::unique_ptr<WebTransport> MakePlatformTransport();

}  // namespace engine
