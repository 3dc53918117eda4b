// The cross-promotion against a real promotion server on 127.0.0.1: the
// fetch chain and its failures, the rotation on the period the settings
// file gives, the pictures arriving in their holders, catalogues that are
// long, CR-ended, or full of characters that must not steer a URL, and
// the single promotion picture.
#include <stb/stb_image_write.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "promo/catalogue_text.h"
#include "promo/cross_promotion_reloaded.h"
#include "promo_fixture.h"
#include "tests/engine/loopback_server.h"

namespace promo_test {
namespace {

using Lines = std::vector<std::string>;

std::string Png(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w * h * 4), 180);
  std::string out;
  stbi_write_png_to_func([](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<size_t>(size)); },
                         &out, w, h, 4, px.data(), w * 4);
  return out;
}

// The promotion server: its files by path; anything else is a 404.
class PromoServer {
 public:
  PromoServer() {
    server.http.Get(R"([\s\S]*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::string delay;
      {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(req.target);
        auto it = files.find(req.path);
        if (it == files.end()) {
          res.status = 404;
          return;
        }
        res.status = it->second.status;
        res.set_content(it->second.body, "application/octet-stream");
        delay = it->second.delayMs ? std::to_string(it->second.delayMs) : "";
      }
      if (!delay.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(delay)));
    });
    // One request a connection: the server's teardown never waits on a connection the game keeps open.
    server.http.set_keep_alive_max_count(1);
    server.Run();
  }
  // The server's threads stop before the files and the request list they use go.
  ~PromoServer() { server.Stop(); }
  struct File {
    std::string body;
    int status = 200;
    int delayMs = 0;
  };
  void Put(const std::string& path, std::string body, int status = 200, int delayMs = 0) {
    std::lock_guard<std::mutex> lock(mutex);
    files[path] = File{std::move(body), status, delayMs};
  }
  Lines Requests() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }
  bool Requested(const std::string& target) {
    const Lines all = Requests();
    return std::find(all.begin(), all.end(), target) != all.end();
  }
  std::string Base() const { return server.Url(""); }

  enginetest::LoopbackServer server;

 private:
  std::mutex mutex;
  std::map<std::string, File> files;
  Lines requests;
};

class PromoHttp : public PromoFixture {
 protected:
  PromoHttp() { e.web.baseUrl = server.Base(); }
  // Settings and catalogue on the server, then the catalogue object as the services build it.
  CrossPromo& Start(const std::string& settings, const std::string& catalogue) {
    server.Put("/promo/settings.txt", settings);
    server.Put("/promo/catalogue.txt", catalogue);
    return Build(CrossPromo::Category::Simulation);
  }
  // Frames until `done` holds or `seconds` of game time have passed; the requests run meanwhile.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
    for (long n = 0, count = std::lround(seconds / kFrame); n < count; ++n) {
      if (done()) return true;
      e.Frame(kFrame);
      // Game frames run far faster than real time: give the server real time to answer.
      if (e.web.InFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  bool FirstPassDone() { return !CrossPromo::i->allAppPackages.empty(); }

  PromoServer server;
};

TEST_F(PromoHttp, ThreeGamesRotateOnTheTenSecondPeriodAndACycleStartsAgain) {
  Start("10\n", "me_4\nA_4\nB_4\nC_4");
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone(); }));
  EXPECT_EQ(CrossPromo::i->repeatRate, 10);
  EXPECT_EQ(CrossPromo::i->imageLink, "A");
  Run(9.5);
  EXPECT_EQ(CrossPromo::i->imageLink, "A");
  Run(1.0);
  EXPECT_EQ(CrossPromo::i->imageLink, "B");
  Run(10.0);
  EXPECT_EQ(CrossPromo::i->imageLink, "C");
  log.Clear();
  Run(10.0);
  EXPECT_EQ(LinesStarting("Stopped Showing Game: "),
            (Lines{"Stopped Showing Game: A", "Stopped Showing Game: B", "Stopped Showing Game: C"}));
  EXPECT_EQ(CrossPromo::i->imageLink, "A");
  EXPECT_EQ((std::vector<int>{Mark("A"), Mark("B"), Mark("C")}), (std::vector<int>{1, 0, 0}));
  // One fetch of each file per run.
  const Lines requests = server.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/promo/settings.txt"), 1);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/promo/catalogue.txt"), 1);
}

TEST_F(PromoHttp, TheRotationStandsStillWhileTheGameIsPaused) {
  Start("10", "A_4\nB_4");
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone(); }));
  e.time.timeScale = 0.0f;
  Run(25.0);
  EXPECT_EQ(CrossPromo::i->imageLink, "A");
  e.time.timeScale = 1.0f;
  Run(10.5);
  EXPECT_EQ(CrossPromo::i->imageLink, "B");
}

TEST_F(PromoHttp, ASettingsFetchThatFailsLogsOnlyItsMessageAndNeverAsksForTheCatalogue) {
  // Each failure class of the settings fetch.
  server.Put("/promo/catalogue.txt", "A_4");
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool refused;
    const char* logged;
  } cases[] = {
      {"no server", 200, "10", true, "Connection Error!"},
      {"error status", 500, "10", false, "Protocol Error!"},
      {"missing file", 404, "", false, "Protocol Error!"},
      {"body over the cap", 200, std::string(64, '1'), false, "Data Processing Error!"},
  };
  const Lines messages{"Connection Error!", "Protocol Error!", "Data Processing Error!"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    e.web.textCap = 16;
    if (c.status == 404)
      server.Put("/promo/settings.txt", "", 404);
    else
      server.Put("/promo/settings.txt", c.body, c.status);
    e.web.baseUrl = c.refused ? "http://127.0.0.1:9" : server.Base();
    e.BuildNow(scenes::BuildCrossPromo);
    ASSERT_TRUE(RunUntil([&] { return log.Count(c.logged) > 0; }));
    Run(1.0);
    for (const std::string& m : messages) EXPECT_EQ(log.Count(m), m == c.logged ? 1 : 0) << m;
    EXPECT_FALSE(server.Requested("/promo/catalogue.txt"));
    EXPECT_TRUE(CrossPromo::i->allAppPackages.empty());
    e.DestroyImmediate(CrossPromo::i->gameObject());
  }
}

TEST_F(PromoHttp, ACatalogueFetchThatFailsLogsItsMessageAndTheIconIsNeverFed) {
  server.Put("/promo/settings.txt", "10");
  server.Put("/promo/catalogue.txt", "", 503);
  Build(CrossPromo::Category::Simulation);
  ASSERT_TRUE(RunUntil([&] { return log.Count("Protocol Error!") == 1; }));
  Run(12.0);
  EXPECT_TRUE(CrossPromo::i->allAppPackages.empty());
  EXPECT_TRUE(LinesStarting("Random App: ").empty());
}

TEST_F(PromoHttp, ASettingsFileThatIsNoNumberStopsTheChainWithALogLine) {
  Start("ten seconds", "A_4");
  ASSERT_TRUE(RunUntil([&] { return log.Contains("is not a whole number of seconds"); }));
  Run(1.0);
  EXPECT_FALSE(server.Requested("/promo/catalogue.txt"));
}

TEST_F(PromoHttp, ARepeatRateOfNothingMakesOnePassAndNeverSpins) {
  for (const char* rate : {"0", "-5"}) {
    SCOPED_TRACE(rate);
    log.Clear();
    Start(rate, "A_4\nB_4");
    ASSERT_TRUE(RunUntil([&] { return FirstPassDone(); }));
    Run(30.0);
    EXPECT_EQ(LinesStarting("Random App: "), (Lines{"Random App: A"}));
    EXPECT_TRUE(log.Contains("between icon changes is not positive; one rotation pass, no repeat"));
    EXPECT_EQ(e.scheduler.CallCount(CrossPromo::i), 0);
    e.DestroyImmediate(CrossPromo::i->gameObject());
    e.store().DeleteAll();
  }
}

TEST_F(PromoHttp, EachHolderGetsItsOwnPictureWhenItsDownloadEndsInAnyOrder) {
  server.Put("/promo/games/A_4", Png(4, 4), 200, 300);  // the first asked, the last to come
  server.Put("/promo/games/B_4", Png(5, 5));
  server.Put("/promo/games/C_4", Png(6, 6), 200, 100);
  CrossPromo& cp = Start("10", "A_4\nB_4\nC_4");
  ASSERT_TRUE(RunUntil([&] {
    return FirstPassDone() && std::all_of(cp.downloadedSprites.begin(), cp.downloadedSprites.end(),
                                          [](engine::UIImage* h) { return h->picture != nullptr; });
  }));
  std::vector<int> widths;
  for (engine::UIImage* holder : cp.downloadedSprites) widths.push_back(holder->picture->texture->width);
  EXPECT_EQ(widths, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(cp.cpIcon->picture, nullptr);  // A's had not come when the pass ran
  CrossPromo::ShowCrossPromotionIcon();
  EXPECT_EQ(cp.cpIcon->picture, cp.downloadedSprites[0]->picture);
}

TEST_F(PromoHttp, APictureThatCannotBeUsedLeavesItsHolderEmptyWithALogLine) {
  e.web.pictureCap = 2000;
  server.Put("/promo/games/A_4", "this is no picture");
  server.Put("/promo/games/B_4", Png(200, 200) + std::string(4000, '\0'));  // over the cap
  server.Put("/promo/games/D_4", Png(3, 3));
  CrossPromo& cp = Start("10", "A_4\nB_4\nC_4\nD_4");  // C_4: not on the server
  // D's picture is fetched once the rotation is on B, D then being among the next games.
  ASSERT_TRUE(RunUntil([&] {
    return FirstPassDone() && cp.downloadedSprites[3]->picture != nullptr && LinesStarting("[image loader]").size() >= 3;
  }, 15.0));
  for (int k : {0, 1, 2}) EXPECT_EQ(cp.downloadedSprites[static_cast<size_t>(k)]->picture, nullptr) << k;
  for (const char* game : {"A_4", "B_4", "C_4"})
    EXPECT_TRUE(log.Contains(std::string("[image loader] ") + server.Base() + "/promo/games/" + game + ": no picture"))
        << game;
}

TEST_F(PromoHttp, ATenThousandLineCatalogueIsFetchedAndItsShownGamesWalkedInOnePass) {
  std::string catalogue = "me_4";
  for (int n = 0; n < 10000; ++n) catalogue += "\ncom.example.game" + std::to_string(n) + "_4";
  for (int n = 0; n < 9999; ++n) e.store().SetInt(core::keys::CrossPromoMark("com.example.game" + std::to_string(n)), 1);
  Start("10", catalogue);
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone(); }));
  EXPECT_EQ(CrossPromo::i->imageLink, "com.example.game9999");
  EXPECT_EQ(LinesStarting("Stopped Showing Game: ").size(), 9999u);
  EXPECT_EQ(CrossPromo::i->downloadedSprites.size(), 10000u);
}

// A 100,000-line catalogue on a real server, a picture for every line and
// a pass every second: the service runs a few transfers at a time, the
// catalogue keeps a few pictures within its budget while the icon moves
// on with its pictures, and another request on the same host (an ad
// fill) is answered meanwhile. The rotation is the same as for a short
// one: this app's own lines are read wherever they stand (the last one
// wins) and never promoted, games already shown are walked over, and the
// games after the first few get their holders, by name, while they are
// on the icon or next, and lose them after.
TEST_F(PromoHttp, AHundredThousandLineCatalogueKeepsAFewTransfersAndPicturesAndLetsOthersThrough) {
  constexpr int kGames = 100000;
  constexpr int kShownBefore = 70;  // past the holders made at once
  const auto game = [](int n) { return "com.example.game" + std::to_string(n); };
  std::string catalogue;
  for (int n = 0; n < kGames; ++n) {
    if (n == 30) catalogue += "me_7\n";  // an own line that the last one overrides
    catalogue += game(n) + "_4\n";
  }
  catalogue += "me_4";
  for (int n = 0; n < kShownBefore; ++n) e.store().SetInt(core::keys::CrossPromoMark(game(n)), 1);
  for (int n = kShownBefore; n < kShownBefore + 50; ++n) server.Put("/promo/games/" + game(n) + "_4", Png(64, 64));
  server.Put("/ads/fill.json", "{}");
  CrossPromo& cp = Start("1", catalogue);
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone(); }));
  ASSERT_EQ(cp.downloadedSprites.size(), size_t{kGames});
  EXPECT_EQ(cp.selectCategory, CrossPromo::Category::Simulation);
  EXPECT_EQ(cp.imageLink, game(kShownBefore));
  EXPECT_EQ(LinesStarting("Stopped Showing Game: ").size(), size_t{kShownBefore});
  // The first pass's list of games: each of them once, in order.
  const Lines& lines = log.Lines();
  const auto listed = std::find(lines.begin(), lines.end(), game(0) + "_4");
  ASSERT_NE(listed, lines.end());
  ASSERT_GE(lines.end() - listed, kGames);
  EXPECT_EQ(listed[kGames - 1], game(kGames - 1) + "_4");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), game(500) + "_4"), 1);

  std::optional<engine::WebResponse> fill;
  engine::GameObject& owner = e.CreateObject("AdOwner");
  e.web.Get(owner.AddComponent<engine::UIImage>(), engine::WebKind::Text, server.Base() + "/ads/fill.json",
            [&](const engine::WebResponse& r) { fill = r; });
  int mostTransfers = 0, mostWaiting = 0;
  size_t mostKept = 0, mostBytes = 0, iconPictures = 0, mostHolders = 0;
  Lines shown{cp.imageLink};
  for (int frame = 0; frame < 20 * 60; ++frame) {
    e.Frame(kFrame);
    if (e.web.InFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    mostTransfers = std::max(mostTransfers, e.web.Transfers());
    mostWaiting = std::max(mostWaiting, e.web.Waiting());
    if (cp.cpIcon->picture) ++iconPictures;
    if (cp.imageLink != shown.back()) {
      shown.push_back(cp.imageLink);
      // The game on the icon has its holder, found by its name.
      engine::GameObject* holder = e.Find("Sprite " + std::to_string(kShownBefore + shown.size() - 1));
      ASSERT_NE(holder, nullptr) << cp.imageLink;
      EXPECT_EQ(holder->GetComponent<engine::UIImage>(), cp.imagesDictionary.at(cp.imageLink));
      EXPECT_FALSE(holder->ActiveInHierarchy());
    }
    mostHolders = std::max(mostHolders, cp.downloadedImagesParent->Children().size());
    if (frame % 30 != 0) continue;
    size_t kept = 0, bytes = 0;
    for (engine::UIImage* holder : cp.downloadedSprites)
      if (holder && holder->picture) ++kept, bytes += holder->picture->texture->rgba.size();
    mostKept = std::max(mostKept, kept);
    mostBytes = std::max(mostBytes, bytes);
  }
  // One game a second, in catalogue order.
  ASSERT_GE(shown.size(), 15u);
  for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], game(kShownBefore + static_cast<int>(k)));
  // The holders of games that moved on are gone; the first ones stay.
  EXPECT_EQ(e.Find("Sprite " + std::to_string(kShownBefore)), nullptr);
  EXPECT_NE(e.Find("Sprite 3"), nullptr);
  EXPECT_LE(mostHolders, CrossPromo::kHeldAtOnce + cp.picturesAhead + 2);  // one may go at the frame's end
  EXPECT_LE(mostTransfers, e.web.transfersPerHost);
  EXPECT_LE(mostWaiting, cp.picturesAhead + 1);
  EXPECT_LE(mostKept, static_cast<size_t>(cp.picturesAhead + 1));
  EXPECT_LE(mostBytes, cp.pictureBudget);
  EXPECT_GT(iconPictures, 0u);  // the icon did get its games' pictures
  ASSERT_TRUE(fill.has_value());
  EXPECT_EQ(fill->result, engine::WebResult::Success);
  // Only the pictures of games that came near the icon were asked for.
  const Lines asked = server.Requests();
  EXPECT_LT(std::count_if(asked.begin(), asked.end(), [](const std::string& t) { return t.rfind("/promo/games/", 0) == 0; }),
            40);
}

// A catalogue read a few lines a frame, and its games logged a line a
// frame, comes to the same first pass, with the same lines in the same
// order, as one read at once.
TEST_F(PromoHttp, ACatalogueReadInSlicesGivesTheSameFirstPassAsOneReadAtOnce) {
  const std::string catalogue = "A_4\nme_4\nB_7\nC_4\nD_4\nE_4";
  Lines first[2];
  int framesToIt[2] = {0, 0};
  for (int sliced = 0; sliced < 2; ++sliced) {
    SCOPED_TRACE(sliced);
    log.Clear();
    CrossPromo& cp = Start("10", catalogue);
    if (sliced) {
      cp.linesReadPerFrame = 2;
      cp.linesLoggedPerFrame = 1;
    }
    ASSERT_TRUE(RunUntil([&] { return server.Requested("/promo/catalogue.txt"); }));
    ASSERT_TRUE(RunUntil([&] {
      ++framesToIt[sliced];
      return FirstPassDone();
    }));
    for (const std::string& line : log.Lines())
      if (line.find("[image loader]") == std::string::npos && line.rfind("http", 0) != 0) first[sliced].push_back(line);
    EXPECT_EQ(CrossPromo::i->imageLink, "A");
    e.DestroyImmediate(CrossPromo::i->gameObject());
    e.store().DeleteAll();
  }
  EXPECT_EQ(first[1], first[0]);
  EXPECT_EQ(std::count(first[0].begin(), first[0].end(), "D_4"), 1);
  EXPECT_GT(framesToIt[1], framesToIt[0] + 4);  // it did take frames
}

// Over-long lines are left out with one log line for all of them (never
// a store key, a URL or log lines of their size); the ids that remain
// reach the log with their control characters escaped.
TEST_F(PromoHttp, OverLongLinesAreLeftOutAndIdsReachTheLogEscaped) {
  const std::string huge(1u << 20, 'x'), longish(promo::text::kMaxLineBytes - 2, 'y');  // with "_4": 256 bytes
  const std::string catalogue = "A_4\n" + huge + "_4\nB\x1b[2J_4\n" + longish + "_4\n" + longish + "z_4\nC\r_4";
  Start("1", catalogue);
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone(); }));
  Run(3.0);
  EXPECT_EQ(LinesStarting("[promo]"),
            (Lines{"[promo] " + server.Base() + "/promo/catalogue.txt: 2 catalogue lines over the 256-byte limit left out "
                   "(the first: line 2)"}));
  EXPECT_EQ(CrossPromo::i->allAppPackages.size(), 4u);  // A, B, the line of 256 bytes, C
  EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), "Random App: B\\x1b[2J"), log.Lines().end());
  EXPECT_NE(std::find(log.Lines().begin(), log.Lines().end(), "Random App: C\\x0d"), log.Lines().end());
  size_t longest = 0;
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find_first_of("\x1b\r"), std::string::npos) << line;
    longest = std::max(longest, line.size());
  }
  EXPECT_LT(longest, 1000u);
  EXPECT_LT(server.Requests().size(), 20u);  // settings, catalogue and a few pictures
}

// Pictures past the budget are let go, the current game's kept first.
TEST_F(PromoHttp, PicturesPastTheBudgetAreLetGoWithALogLine) {
  server.Put("/promo/games/A_4", Png(64, 64));
  server.Put("/promo/games/B_4", Png(64, 64));
  server.Put("/promo/games/C_4", Png(64, 64));
  CrossPromo& cp = Start("10", "A_4\nB_4\nC_4");
  cp.pictureBudget = 2 * 64 * 64 * 4;  // two of the three
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone() && e.web.InFlight() == 0; }));
  Run(0.1);
  EXPECT_NE(cp.downloadedSprites[0]->picture, nullptr);  // the current game's
  int kept = 0;
  for (engine::UIImage* holder : cp.downloadedSprites) kept += holder->picture != nullptr;
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(static_cast<int>(LinesStarting("[promo]").size()), 1);
}

TEST_F(PromoHttp, LinesEndingInACarriageReturnKeepItAsTheCataloguePlainlySays) {
  struct Case {
    const char* name;
    const char* catalogue;
    Lines shown;
  } cases[] = {
      // CR LF: the category field reads "4\r" (white space around a number is allowed), the
      // picture is asked for with the CR in its name, which the server does not have.
      {"CR LF", "A_4\r\nB_4\r\nC_4", {"A", "B", "C"}},
      // CR alone separates nothing: one line whose category field is not a number.
      {"CR alone", "A_4\rB_4\rC_4", {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Start("1", c.catalogue);
    RunUntil([&] { return FirstPassDone() || log.Contains("rotation pass ends"); });
    Lines shown{CrossPromo::i->imageLink};
    Run(1.0);
    shown.push_back(CrossPromo::i->imageLink);
    Run(1.0);
    shown.push_back(CrossPromo::i->imageLink);
    EXPECT_EQ(shown, c.shown);
    // The picture is asked for by its whole line, CR and all.
    if (!c.shown[0].empty()) {
      EXPECT_TRUE(RunUntil([&] { return server.Requested("/promo/games/A_4%0D"); }));
    }
    e.DestroyImmediate(CrossPromo::i->gameObject());
    e.store().DeleteAll();
  }
}

TEST_F(PromoHttp, IdsFullOfUrlCharactersStayInsideThePictureFolderAndTheStoreQuery) {
  e.store().SetInt(core::keys::TotalCash, 1234);
  e.store().SetInt(core::keys::SelectedLevel, 3);
  CrossPromo& cp = Start("10", "a/b_4\nc?d=1&e#f_4\n../../etc/passwd_4\nTotalCash_4\nSelectedLevel_4");
  cp.picturesAhead = 4;  // every game's picture at once
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone() && server.Requests().size() >= 7; }));
  Run(0.5);
  for (const std::string& target : server.Requests()) {
    if (target.rfind("/promo/games/", 0) != 0) continue;
    const std::string name = target.substr(std::string("/promo/games/").size());
    EXPECT_EQ(name.find('/'), std::string::npos) << target;
    EXPECT_EQ(name.find('?'), std::string::npos) << target;
    EXPECT_EQ(name.find('#'), std::string::npos) << target;
  }
  EXPECT_TRUE(server.Requested("/promo/games/a%2Fb_4"));
  EXPECT_TRUE(server.Requested("/promo/games/c%3Fd%3D1%26e%23f_4"));
  EXPECT_TRUE(server.Requested("/promo/games/..%2F..%2Fetc%2Fpasswd_4"));
  // Clicking through every game: each page is the store's, with the id as one query value.
  for (int n = 0; n < 5; ++n) cp.OnClickListener();
  for (const std::string& url : e.platform.openedUrls) {
    EXPECT_EQ(url.rfind(CrossPromo::kPlayStoreLink, 0), 0u) << url;
    const std::string id = url.substr(std::string(CrossPromo::kPlayStoreLink).size());
    EXPECT_EQ(id.find_first_of("/?&#="), std::string::npos) << url;
  }
  EXPECT_EQ(e.store().GetInt(core::keys::TotalCash), 1234);
  EXPECT_EQ(e.store().GetInt(core::keys::SelectedLevel), 3);
}

TEST_F(PromoHttp, TheSinglePromotionPictureIsUsedWholeOrLeftAsItWas) {
  struct Case {
    const char* name;
    int status;
    int w, h;
  } cases[] = {{"wide", 200, 240, 120}, {"tall", 200, 7, 300}, {"missing", 404, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    server.Put("/promo/default.png", c.status == 200 ? Png(c.w, c.h) : "", c.status);
    engine::UIImage* image = nullptr;
    const auto before = engine::Sprite::Whole(Solid(1, 1));
    e.BuildNow([&](engine::Engine& en) {
      auto& o = en.CreateObject("promoPicture");
      image = &o.AddComponent<engine::UIImage>();
      image->picture = before;
      o.AddComponent<promo::CrossPromotionReloaded>().CPIcon = image;
    });
    RunUntil([&] { return image->picture != before || log.Lines().size() > 1; }, 5.0);
    Run(0.2);
    if (c.status == 200) {
      ASSERT_NE(image->picture, before);
      EXPECT_EQ(image->picture->rectPosition, glm::vec2(0.0f));
      EXPECT_EQ(image->picture->rectSize, glm::vec2(static_cast<float>(c.w), static_cast<float>(c.h)));
      EXPECT_EQ(image->picture->pivot, glm::vec2(0.5f));
    } else {
      EXPECT_EQ(image->picture, before);
      // The component's own line (the web service logs the transfer too).
      EXPECT_EQ(log.Count("HTTP 404"), 1) << ::testing::PrintToString(log.Lines());
    }
  }
}

}  // namespace
}  // namespace promo_test
