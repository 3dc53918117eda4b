// Web requests: asynchronous HTTP GET of a text body or a picture, for the
// game's server-side files (refresh rate, ad fills, promotion catalogue and
// pictures). The transfers are driven once per frame on the main thread by
// Poll(); completions are delivered in the frame that sees them, never
// from another thread.
//
//   engine::Routine Fetch() {
//     engine::WebResponse r = co_await engine().web.GetText(url);
//     if (r.result == engine::WebResult::Success) ... else ...
//   }
//
// A request awaited in a routine belongs to that routine: stopping the
// routine (its object deactivated or destroyed) cancels the transfer. The
// callback form belongs to a component and is never called once that
// component is destroyed.
// Depends on engine/routine and engine/log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"

namespace engine {

class Component;

// The result classes the game's routines branch on.
enum class WebResult {
  Success,
  ConnectionError,      // no answer: refused, unreachable, time-out, no server configured
  ProtocolError,        // the server answered with an error status (>= 400)
  DataProcessingError,  // a body that cannot be used: over the cap, or a picture that does not decode
};
// "success", "connection error", "protocol error", "data processing error".
const char* WebResultName(WebResult result);

// A decoded picture: 8-bit RGBA, rows top to bottom, ready for upload.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WebResponse {
  WebResult result = WebResult::ConnectionError;
  long status = 0;                          // HTTP status; 0 when none came
  std::string body;                         // a text request's body bytes, as sent
  std::shared_ptr<const Picture> picture;   // a picture request's picture, on success
  std::string error;                        // what went wrong, for the log
};

enum class WebKind { Text, Picture };

class WebService;
struct WebServiceImpl;

// What GetText/GetPicture return: co_await it in a routine.
class [[nodiscard]] WebRequest {
 public:
  struct State;
  WebRequest(WebService& service, WebKind kind, std::string url);
  WebRequest(WebRequest&&) noexcept;
  WebRequest& operator=(WebRequest&&) = delete;
  WebRequest(const WebRequest&) = delete;
  ~WebRequest();  // cancels the transfer if it is still in flight

  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) noexcept;
  WebResponse await_resume();

 private:
  std::shared_ptr<State> state;
  WebServiceImpl* impl = nullptr;
};

class WebService {
 public:
  WebService();
  ~WebService();
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  // Base URL of the game's services host (no trailing slash); empty when
  // the game runs with no server ("--services none").
  std::string baseUrl;
  // Body caps: a longer body is cut off and reported as a data-processing error.
  std::size_t textCap = 4u << 20;
  std::size_t pictureCap = 16u << 20;
  int maxPictureSide = 4096;
  // Transfers running at once per host (scheme and authority); the rest
  // wait in that host's queue, first come first served, and start as
  // running ones end. A cancelled request leaves its queue.
  int transfersPerHost = 4;
  // Transport time-outs in seconds; running out is a connection error.
  long connectTimeout = 10;
  long transferTimeout = 30;
  // Seconds Poll() may wait for network activity while transfers are in
  // flight; 0 (the default) never waits. Headless runs, whose frames take
  // no real time, set it to one frame.
  double pollWait = 0.0;
  // Pictures decoded on a worker thread, taken in by a later Poll(): the
  // window sets it, so a large picture never stalls a frame. Off (the
  // default), a picture is decoded in the frame its transfer ends, so
  // headless runs repeat exactly.
  bool decodeOnWorker = false;

  WebRequest GetText(std::string url) { return WebRequest(*this, WebKind::Text, std::move(url)); }
  WebRequest GetPicture(std::string url) { return WebRequest(*this, WebKind::Picture, std::move(url)); }

  // Callback form: `done` runs on the main thread when the request ends,
  // unless `owner` has been destroyed (then the transfer is cancelled).
  void Get(Component& owner, WebKind kind, std::string url, std::function<void(const WebResponse&)> done);
  void CancelOwnedBy(const Component* owner);  // the engine calls it when a component goes

  // baseUrl + "/" + path, where path's outside text is already percent-encoded.
  std::string ServiceUrl(std::string_view path) const;
  int InFlight() const;   // requests not yet completed: waiting, running or decoding
  int Transfers() const;  // transfers running now
  int Waiting() const;    // requests waiting for their host's turn

  // Drives the transfers and delivers what completed; once per frame.
  void Poll();

  using Impl = WebServiceImpl;

 private:
  friend class WebRequest;
  std::unique_ptr<Impl> impl;
};

// Percent-encodes outside text for one path segment or one query value:
// only RFC 3986's unreserved characters stay as they are, so the text can
// never change the host, climb the path or add a query.
std::string PercentEncode(std::string_view text);

}  // namespace engine
