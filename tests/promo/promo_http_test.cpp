// The cross-promotion against a real promotion server on 127.0.0.1: the
// fetch chain and its failures, the rotation on the period the settings
// file gives, the pictures arriving in their holders, catalogues that are
// long, CR-ended, or full of characters that must not steer a URL, and
// the single promotion picture.
#include <stb/stb_image_write.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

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
  ASSERT_TRUE(RunUntil([&] {
    return FirstPassDone() && cp.downloadedSprites[3]->picture != nullptr && LinesStarting("[image loader]").size() >= 3;
  }));
  for (int k : {0, 1, 2}) EXPECT_EQ(cp.downloadedSprites[static_cast<size_t>(k)]->picture, nullptr) << k;
  for (const char* game : {"A_4", "B_4", "C_4"})
    EXPECT_TRUE(log.Contains(std::string("[image loader] ") + server.Base() + "/promo/games/" + game + ": no picture"))
        << game;
}

TEST_F(PromoHttp, ATenThousandLineCatalogueIsFetchedAndPassedInOneFrame) {
  std::string catalogue = "me_4";
  for (int n = 0; n < 10000; ++n) catalogue += "\ncom.example.game" + std::to_string(n) + "_4";
  for (int n = 0; n < 9999; ++n) e.store().SetInt(core::keys::CrossPromoMark("com.example.game" + std::to_string(n)), 1);
  Start("10", catalogue);
  ASSERT_TRUE(RunUntil([&] { return FirstPassDone(); }));
  EXPECT_EQ(CrossPromo::i->imageLink, "com.example.game9999");
  EXPECT_EQ(LinesStarting("Stopped Showing Game: ").size(), 9999u);
  EXPECT_EQ(CrossPromo::i->downloadedSprites.size(), 10000u);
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
