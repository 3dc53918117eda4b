// Web service against real servers on 127.0.0.1: result classes, body and
// picture caps, time-outs, redirects, certificate checks, cancellation by
// the owner, and outside text that must stay inside one path segment.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine_test_util.h"
#include "loopback_server.h"

namespace {

using engine::WebKind;
using engine::WebResponse;
using engine::WebResult;
using enginetest::kFrame;

// Byte i of the pixels is i * 7 cut to eight bits, so a decoded picture can be checked at one
// spot: byte 5, the green of the second pixel, must come back as 35. PNG is lossless, so the value
// survives the round trip.
std::string Png(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7);
  std::string out;
  // stb hands over the encoded bytes through a plain function pointer, so the lambda captures
  // nothing and reaches the string through ctx. It appends, which stays right if the data comes in
  // more than one piece.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

constexpr size_t k50MiB = 50u << 20;

// Owns the requests in these tests, either as the component handed to Get or as the one running a
// routine that awaits. Destroying its object is how the tests make an owner go away.
class Caller : public engine::ComponentOf<Caller> {
 public:
  // Stays empty until the routine resumes with its response, so a routine destroyed while waiting
  // leaves it unset.
  std::optional<WebResponse> result;
  bool* gone = nullptr;  // set when the awaiting routine's frame is destroyed

  // A local of the coroutine, so its destructor runs when the routine finishes and also when its
  // frame is destroyed while still suspended. The second case is the one the cancellation test
  // watches.
  struct Probe {
    bool* gone;
    ~Probe() {
      if (gone) *gone = true;
    }
  };
  // The URL is taken by value, so the coroutine frame keeps its own copy. Callers pass a temporary
  // string that is gone by the time the routine resumes.
  engine::Routine Fetch(std::string url) {
    Probe probe{gone};
    WebResponse r = co_await engine().web.GetText(url);
    result = std::move(r);
  }
};

class WebTest : public ::testing::Test {
 protected:
  // The time-outs are cut short so that the silent-server cases end well inside Fetch's deadline,
  // yet they must stay long enough for the 400 ms answer of /slow to succeed.
  WebTest() {
    e.web.connectTimeout = 1;
    e.web.transferTimeout = 1;
    auto& http = server.http;
    http.Get("/rate", [](const httplib::Request&, httplib::Response& res) { res.set_content("45\n", "text/plain"); });
    http.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      // The length is given because the body starts with a zero byte; built from the literal
      // alone, the string would be empty. The six bytes mix a NUL, a line break and bytes that are
      // not valid UTF-8.
      res.set_content(std::string("\0\xff\r\nA\xc3", 6), "application/octet-stream");
    });
    http.Get("/error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<html>oops</html>", "text/html");
    });
    http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      res.set_content("late", "text/plain");
    });
    http.Get("/huge-declared", [](const httplib::Request&, httplib::Response& res) {
      // This form declares the full length up front, so a client can refuse before reading the
      // body. The second argument is what is still to be sent, and the smaller of it and the block
      // size keeps the last write within the declared length.
      res.set_content_provider(k50MiB, "text/plain", [](size_t, size_t length, httplib::DataSink& sink) {
        static const std::string block(64 * 1024, 'x');
        sink.write(block.data(), std::min(length, block.size()));
        return true;
      });
    });
    http.Get("/huge-chunked", [](const httplib::Request&, httplib::Response& res) {
      // No length is declared here, so a client learns the size only by counting what arrives. The
      // counter lives in the lambda, one for each response: 800 blocks of 64 KiB make 50 MiB, then
      // done() closes the body. A failed write returns false and ends the sending early.
      res.set_chunked_content_provider("text/plain", [sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
        static const std::string block(64 * 1024, 'x');
        if (sent >= k50MiB) {
          sink.done();
          return true;
        }
        sent += block.size();
        return sink.write(block.data(), block.size());
      });
    });
    http.Get("/small.png", [](const httplib::Request&, httplib::Response& res) { res.set_content(Png(3, 2), "image/png"); });
    // Only 4097 * 4 = 16388 bytes of raw pixels, so this picture stands out by its width and not
    // by the size of its body.
    http.Get("/wide.png", [](const httplib::Request&, httplib::Response& res) { res.set_content(Png(4097, 1), "image/png"); });
    http.Get("/garbage.png", [](const httplib::Request&, httplib::Response& res) {
      // The first four bytes are those of a real PNG signature and the content type agrees, so
      // only decoding shows that it is no picture.
      res.set_content("\x89PNG but not really", "image/png");
    });
    http.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/rate"); });
    http.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    http.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    // Counts the transfers it serves at once and the order they come in.
    http.Get("/queued/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      // Raises mostAtOnce to now unless another thread has already stored more. A failed exchange
      // reloads seen: with now at 3 and seen at 2, if another handler stores 4 first, seen becomes
      // 4 and the loop ends without lowering the record.
      const int now = ++serving;
      for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
      }
      {
        std::lock_guard lock(seenMutex);
        arrivals.push_back(std::stoi(req.matches[1]));
      }
      // Holds the transfer open long enough for others to overlap it; with instant answers the
      // count of simultaneous transfers would say little.
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      // Counted down before the handler returns, hence before the answer is sent. Otherwise the
      // client could start its next transfer while this one still counted, and mostAtOnce could
      // pass the limit wrongly.
      --serving;
      res.set_content(req.matches[1], "text/plain");
    });
    http.Get("/echo/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(seenMutex);
      // The target is the request line's text as sent, while the match comes from the decoded
      // path. Keeping both lets a test check the encoding and what it means to the server.
      seenTarget = req.target;
      seenSegment = req.matches[1];
      seenParams = req.params.size();
      res.set_content("ok", "text/plain");
    });
    server.Run();
  }

  // The server's threads stop before the members its handlers use go.
  ~WebTest() override { server.Stop(); }

  // Runs frames, with real time passing, until the request ends.
  WebResponse Fetch(WebKind kind, const std::string& url) {
    // The callback fills this during one of the frames below. The deadline turns a request that
    // never ends into a failed expectation instead of a hung test, and value_or then gives the
    // caller an empty response to go on with.
    std::optional<WebResponse> got;
    e.web.Get(caller, kind, url, [&](const WebResponse& r) { got = r; });
    // Reset on each call, so afterwards it holds the frames of the latest request only.
    frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!got && std::chrono::steady_clock::now() < deadline) {
      e.Frame(kFrame);
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(got.has_value()) << url << " never ended";
    return got.value_or(WebResponse{});
  }
  // Unlike Fetch, this runs its whole time whatever happens, which is what a test needs to show
  // that something does not happen.
  void RunFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      e.Frame(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  enginetest::LoopbackServer server;
  engine::Engine e;
  // Both references point into the engine, so e must be declared before them. They dangle once a
  // test destroys the object.
  engine::GameObject& object = e.CreateObject("Caller");
  Caller& caller = object.AddComponent<Caller>();
  int frames = 0;
  // Guards seenTarget, seenSegment, seenParams and arrivals, which handlers write on the server's
  // threads and tests read on their own. The two counters are atomic and need no lock.
  std::mutex seenMutex;
  std::string seenTarget, seenSegment;
  size_t seenParams = 0;
  std::atomic<int> serving = 0, mostAtOnce = 0;
  std::vector<int> arrivals;
};

// Chooses who is at the other end: the fixture's HTTP server, or a SilentServer built with true
// for Silent and false for Refusing.
enum class Server { Test, Silent, Refusing };

struct ResultCase {
  const char* name;
  WebKind kind;
  const char* path;
  WebResult result;
  // Zero where no HTTP answer came at all. A redirect that cannot be followed to its end keeps the
  // 302 it last received, although its class is a connection error.
  long status;
  Server server = Server::Test;
};

class WebResultTest : public WebTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(WebResultTest, EndsInItsResultClass) {
  const ResultCase& c = GetParam();
  // Built for every case, also those that use the fixture's server, and kept in scope until the
  // request has ended.
  enginetest::SilentServer silent(c.server == Server::Silent);
  const std::string url = c.server == Server::Test ? server.Url(c.path) : silent.Url(c.path);
  WebResponse r = Fetch(c.kind, url);
  EXPECT_EQ(r.result, c.result) << r.error;
  EXPECT_EQ(r.status, c.status);
  if (r.result != WebResult::Success) {
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.picture, nullptr);
  }
  if (r.result == WebResult::DataProcessingError) {
    EXPECT_TRUE(r.body.empty()) << "a capped body is dropped";
  }
  EXPECT_EQ(e.web.InFlight(), 0);
}

// The class and the status are separate facts: a body over the cap or a picture that will not
// decode is a data processing error with status 200, since the server itself answered well. The
// lambda at the end names each test after its row, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Web, WebResultTest,
    ::testing::Values(ResultCase{"Fill", WebKind::Text, "/rate", WebResult::Success, 200},
                      ResultCase{"Redirected", WebKind::Text, "/redirect", WebResult::Success, 200},
                      ResultCase{"NotFound", WebKind::Text, "/nothing-here.json", WebResult::ProtocolError, 404},
                      ResultCase{"ServerError", WebKind::Text, "/error", WebResult::ProtocolError, 500},
                      ResultCase{"FiftyMiBDeclared", WebKind::Text, "/huge-declared", WebResult::DataProcessingError, 200},
                      ResultCase{"FiftyMiBChunked", WebKind::Text, "/huge-chunked", WebResult::DataProcessingError, 200},
                      ResultCase{"FiftyMiBAsPicture", WebKind::Picture, "/huge-chunked", WebResult::DataProcessingError, 200},
                      ResultCase{"NotAPicture", WebKind::Picture, "/garbage.png", WebResult::DataProcessingError, 200},
                      ResultCase{"TextAsPicture", WebKind::Picture, "/rate", WebResult::DataProcessingError, 200},
                      ResultCase{"PictureTooWide", WebKind::Picture, "/wide.png", WebResult::DataProcessingError, 200},
                      ResultCase{"MissingPicture", WebKind::Picture, "/nothing.png", WebResult::ProtocolError, 404},
                      ResultCase{"EndlessRedirects", WebKind::Text, "/loop", WebResult::ConnectionError, 302},
                      ResultCase{"RedirectToFile", WebKind::Text, "/to-file", WebResult::ConnectionError, 302},
                      ResultCase{"NeverAnswers", WebKind::Text, "/rate", WebResult::ConnectionError, 0, Server::Silent},
                      ResultCase{"Refused", WebKind::Text, "/rate", WebResult::ConnectionError, 0, Server::Refusing}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WebTest, TextBodyComesAsSentAndPictureDecodes) {
  WebResponse text = Fetch(WebKind::Text, server.Url("/bytes"));
  EXPECT_EQ(text.body, std::string("\0\xff\r\nA\xc3", 6));

  WebResponse pic = Fetch(WebKind::Picture, server.Url("/small.png"));
  ASSERT_EQ(pic.result, WebResult::Success) << pic.error;
  ASSERT_NE(pic.picture, nullptr);
  EXPECT_EQ(pic.picture->width, 3);
  EXPECT_EQ(pic.picture->height, 2);
  ASSERT_EQ(pic.picture->rgba.size(), 3u * 2 * 4);
  EXPECT_EQ(pic.picture->rgba[5], 35);  // top row first, as written
}

// The window decodes pictures on a worker: the same pixels and the same
// refusals arrive, in a later frame.
TEST_F(WebTest, PicturesDecodedOnAWorkerEndAsInTheFrame) {
  // Each test has its own engine, so the setting does not carry over to others.
  e.web.decodeOnWorker = true;
  WebResponse pic = Fetch(WebKind::Picture, server.Url("/small.png"));
  ASSERT_EQ(pic.result, WebResult::Success) << pic.error;
  ASSERT_NE(pic.picture, nullptr);
  EXPECT_EQ(pic.picture->width, 3);
  ASSERT_EQ(pic.picture->rgba.size(), 3u * 2 * 4);
  EXPECT_EQ(pic.picture->rgba[5], 35);
  for (const char* path : {"/garbage.png", "/wide.png"}) {
    WebResponse bad = Fetch(WebKind::Picture, server.Url(path));
    EXPECT_EQ(bad.result, WebResult::DataProcessingError) << path;
    EXPECT_EQ(bad.picture, nullptr) << path;
    EXPECT_FALSE(bad.error.empty()) << path;
  }
  EXPECT_EQ(e.web.InFlight(), 0);
}

TEST_F(WebTest, FramesKeepRunningWhileTheServerIsSlowOrSilent) {
  // The slow answer arrives after 400 ms; every frame in between returned at once.
  WebResponse r = Fetch(WebKind::Text, server.Url("/slow"));
  EXPECT_EQ(r.result, WebResult::Success);
  EXPECT_EQ(r.body, "late");
  // With a pause of 1 ms per frame, 400 ms leaves room for far more than 20 frames even on a slow
  // machine, while a frame that blocked on the answer would leave only a few.
  EXPECT_GT(frames, 20);

  enginetest::SilentServer silent;
  r = Fetch(WebKind::Text, silent.Url("/rate"));
  EXPECT_EQ(r.result, WebResult::ConnectionError);
  EXPECT_GT(frames, 50) << "the time-out ends the request, not a blocked frame";
}

TEST_F(WebTest, NoServicesHostIsAConnectionError) {
  e.web.baseUrl = "";
  WebResponse r = Fetch(WebKind::Text, e.web.ServiceUrl("Ad_Refresh_Rates/x/refreshRate.txt"));
  EXPECT_EQ(r.result, WebResult::ConnectionError);
  EXPECT_EQ(r.status, 0);
  // Fetch waits for the callback, so this also checks that a URL of a scheme the service will not
  // fetch still gets an answer; one dropped quietly would be reported as never ended.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://x", ""})
    EXPECT_EQ(Fetch(WebKind::Text, url).result, WebResult::ConnectionError) << url;
}

TEST_F(WebTest, ServiceUrlSitsUnderTheBase) {
  e.web.baseUrl = server.Url("/svc");
  // The leading slash of the path must not double the one after the base, and dots inside a name
  // pass through the encoding unchanged.
  EXPECT_EQ(e.web.ServiceUrl("/Ad_Refresh_Rates/" + engine::PercentEncode("com.haulway.truckgame") + "/refreshRate.txt"),
            server.Url("/svc/Ad_Refresh_Rates/com.haulway.truckgame/refreshRate.txt"));
}

TEST_F(WebTest, OutsideTextStaysOneSegment) {
  // Each text would change the URL if it were pasted in raw: a slash adds a segment, a question
  // mark starts a query, a hash cuts the rest off, and dot segments climb the path. The %2F in the
  // last one must have its percent sign encoded, or the server would decode it to a slash.
  for (const std::string id : {"a/b", "x?y=1", "p&q=2", "frag#ment", "..", ".", "../../secret",
                               "ca-app-pub-3940256099942544/1033173712", "sp ace%2F"}) {
    const std::string segment = engine::PercentEncode(id);
    WebResponse r = Fetch(WebKind::Text, server.Url("/echo/" + segment));
    ASSERT_EQ(r.result, WebResult::Success) << id << ": " << r.error;
    // Taken only after Fetch has returned. The /echo handler needs the same mutex, so holding it
    // during the request would block the answer.
    std::lock_guard lock(seenMutex);
    EXPECT_EQ(seenTarget, "/echo/" + segment) << id;
    EXPECT_EQ(seenSegment, id) << "the server reads back exactly the text";
    EXPECT_EQ(seenParams, 0u) << id << " added a query";
  }
}

TEST_F(WebTest, EveryRequestLogsOneLine) {
  engine::LogCapture log;
  Fetch(WebKind::Text, server.Url("/rate"));
  Fetch(WebKind::Text, server.Url("/nothing"));
  EXPECT_EQ(log.Count("[web] GET " + server.Url("/rate") + ": success"), 1);
  EXPECT_TRUE(log.Contains("[web] GET " + server.Url("/nothing") + ": protocol error"));
  // A URL with a line break in it (it never reaches a server) stays on its line.
  Fetch(WebKind::Text, "http://127.0.0.1:1/x\n[web] GET forged: success");
  int webLines = 0;
  for (const auto& line : log.Lines()) {
    // Adds one for each line that begins as a web line. If the line break in the forged URL
    // reached the log, its second half would be counted too and the total would be 4, not 3.
    webLines += line.starts_with("[web] ");
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  EXPECT_EQ(webLines, 3);
  EXPECT_TRUE(log.Contains("/x\\x0a[web] GET forged")) << "the line break is shown, not made";
}

TEST_F(WebTest, RoutineWaitsForItsRequest) {
  caller.StartRoutine(caller.Fetch(server.Url("/rate")));
  RunFor(0.0);
  // Fetch cannot be used here because the routine keeps the response itself, so the loop watches
  // caller.result, with a limit on the frames so that a lost request fails the test.
  for (int i = 0; i < 5000 && !caller.result; ++i) {
    e.Frame(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(caller.result.has_value());
  EXPECT_EQ(caller.result->result, WebResult::Success);
  EXPECT_EQ(caller.result->body, "45\n");
}

TEST_F(WebTest, OwnerGoneCancelsAndNeverCallsBack) {
  // A routine waiting on a request, and a callback owned by a component.
  bool routineGone = false;
  engine::GameObject& other = e.CreateObject("Other");
  Caller& waiting = other.AddComponent<Caller>();
  // Set before the routine starts, because Probe copies the pointer when the routine's body first
  // runs.
  waiting.gone = &routineGone;
  waiting.StartRoutine(waiting.Fetch(server.Url("/slow")));
  bool called = false;
  e.web.Get(caller, WebKind::Text, server.Url("/slow"), [&](const WebResponse&) { called = true; });
  e.Frame(kFrame);
  EXPECT_EQ(e.web.InFlight(), 2);

  // The waiting component goes with its object, so from here on only the local routineGone is
  // read, not the component.
  e.DestroyImmediate(other);
  EXPECT_TRUE(routineGone);
  // This destroys the fixture's own object, so caller and object must not be used after it.
  e.DestroyImmediate(object);
  EXPECT_EQ(e.web.InFlight(), 0);
  RunFor(0.8);  // past the slow answer
  EXPECT_FALSE(called);
}

// Many requests to one host: a few transfers at once, the rest start in
// the order they were asked for as running ones end; an owner that goes
// takes its waiting requests out of the queue, and they never reach the server.
TEST_F(WebTest, AFewTransfersPerHostRunAtOnceAndTheRestWaitTheirTurn) {
  constexpr int kMine = 40, kOthers = 10;
  engine::GameObject& other = e.CreateObject("Other");
  Caller& leaving = other.AddComponent<Caller>();
  std::vector<std::string> bodies;
  int othersCalled = 0;
  for (int k = 0; k < kMine; ++k)
    e.web.Get(caller, WebKind::Text, server.Url("/queued/" + std::to_string(k)), [&](const WebResponse& r) {
      EXPECT_EQ(r.result, WebResult::Success) << r.error;
      bodies.push_back(r.body);
    });
  for (int k = 0; k < kOthers; ++k)
    e.web.Get(leaving, WebKind::Text, server.Url("/queued/" + std::to_string(100 + k)), [&](const WebResponse&) { ++othersCalled; });
  // Checked before any frame runs: Get itself starts transfers up to the limit and queues the
  // rest. With a limit of 6, say, 6 run and 44 wait. The ten of the other owner were asked for
  // last and are all in the queue, so destroying it leaves 34 waiting.
  EXPECT_EQ(e.web.Transfers(), e.web.transfersPerHost);
  EXPECT_EQ(e.web.Waiting(), kMine + kOthers - e.web.transfersPerHost);
  EXPECT_EQ(e.web.InFlight(), kMine + kOthers);
  e.DestroyImmediate(other);
  EXPECT_EQ(e.web.Waiting(), kMine - e.web.transfersPerHost);

  int mostRunning = 0;
  for (int i = 0; i < 20000 && bodies.size() < kMine; ++i) {
    e.Frame(kFrame);
    // Sampled on the client between frames, while mostAtOnce is measured in the server's handlers;
    // both must keep to the limit.
    mostRunning = std::max(mostRunning, e.web.Transfers());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(bodies.size(), size_t{kMine});
  EXPECT_EQ(othersCalled, 0);
  EXPECT_EQ(e.web.InFlight(), 0);
  EXPECT_LE(mostRunning, e.web.transfersPerHost);
  EXPECT_LE(mostAtOnce, e.web.transfersPerHost);
  std::lock_guard lock(seenMutex);
  // An assertion that stops the test, since the loop below indexes arrivals up to kMine.
  ASSERT_EQ(arrivals.size(), size_t{kMine});  // none of the cancelled ones
  // First come, first served: a request starts at most a few places from its turn.
  for (int place = 0; place < kMine; ++place)
    EXPECT_LE(std::abs(arrivals[static_cast<size_t>(place)] - place), e.web.transfersPerHost) << place;
}

TEST_F(WebTest, CallbackMayStartTheNextRequest) {
  std::vector<std::string> bodies;
  // Starts a request from inside the delivery of another, while more are in flight, so the
  // service's own list changes as it is being worked through. It captures itself by reference and
  // has to outlive the chain. The counts 1 and 2 start another request and 3 stops, which with the
  // four /bytes answers makes the 7 bodies awaited below.
  std::function<void(const WebResponse&)> next = [&](const WebResponse& r) {
    bodies.push_back(r.body);
    if (std::count(bodies.begin(), bodies.end(), "45\n") < 3) e.web.Get(caller, WebKind::Text, server.Url("/rate"), next);
  };
  for (int i = 0; i < 4; ++i) e.web.Get(caller, WebKind::Text, server.Url("/bytes"), [&](const WebResponse& r) {
    // The one-character string is built by count because a "\0" literal would convert to an empty
    // string and never match.
    bodies.push_back(r.body.substr(0, 1) == std::string(1, '\0') ? "bytes" : "?");
  });
  e.web.Get(caller, WebKind::Text, server.Url("/rate"), next);
  for (int i = 0; i < 5000 && bodies.size() < 7; ++i) {
    e.Frame(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "bytes"), 4);
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "45\n"), 3);
  EXPECT_EQ(e.web.InFlight(), 0);
}

TEST_F(WebTest, HttpsRefusesACertificateItCannotVerify) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side from sharing key files.
  const fs::path dir = fs::temp_directory_path() / ("haulway-web-tls-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a certificate";
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  tls.Get("/rate", [](const httplib::Request&, httplib::Response& res) { res.set_content("45", "text/plain"); });
  const int port = tls.bind_to_any_port("127.0.0.1");
  // listen_after_bind blocks until the server is stopped, so it needs its own thread. Waiting for
  // is_running matters: a server not yet up could give a connection error too, and the test would
  // pass without a certificate ever being seen.
  std::thread t([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  WebResponse r = Fetch(WebKind::Text, "https://127.0.0.1:" + std::to_string(port) + "/rate");
  // The server is stopped and its thread joined before the checks, as destroying a thread that is
  // still joinable would end the whole process.
  tls.stop();
  t.join();
  fs::remove_all(dir);
  EXPECT_EQ(r.result, WebResult::ConnectionError) << "a self-signed certificate is not trusted";
  EXPECT_TRUE(r.body.empty());
}

}  // namespace
