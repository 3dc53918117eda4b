// CrossPromo: the fetch chain, the rotation pass, the picture holders and the icon.
#include "promo/cross_promo.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/settings_keys.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/web.h"
#include "imageloader/image_loader.h"
#include "promo/catalogue_text.h"

namespace promo {
namespace {

void LogFailure(const engine::WebResponse& r) {
  switch (r.result) {
    case engine::WebResult::Success: break;
    case engine::WebResult::ConnectionError: engine::Log("Connection Error!"); break;
    case engine::WebResult::ProtocolError: engine::Log("Protocol Error!"); break;
    case engine::WebResult::DataProcessingError: engine::Log("Data Processing Error!"); break;
  }
}

void CatalogueError(size_t lineNumber, std::string_view what) {
  engine::LogError("promo", fmt::format("catalogue line {}", lineNumber), fmt::format("{}; rotation pass ends", what));
}

}  // namespace

CrossPromo* CrossPromo::i = nullptr;

void CrossPromo::Created() {
  // Every catalogue object starts the rotation over, also one that goes at once.
  engine().store().SetInt(core::keys::GameToShow, 0);
  if (!KeepOnlyOne(i)) return;
  if (storeImagesFolderLink.empty()) storeImagesFolderLink = DefaultImagesFolderLink(engine());
  StartRoutine(FetchSettings());
}

void CrossPromo::Destroyed() {
  if (i == this) i = nullptr;
}

void CrossPromo::RemapReferences(const engine::CloneMap& map) {
  map.Fix(cpIcon);
  map.Fix(downloadedImagesParent);
}

std::string CrossPromo::DefaultImagesFolderLink(const engine::Engine& e) { return e.web.ServiceUrl("promo/games/"); }

std::string CrossPromo::StoreLink(std::string_view gameId) const {
  const std::string id = engine::PercentEncode(gameId);
  switch (engine().platform.kind) {
    case engine::PlatformKind::IPhone: return kAppStoreLink + id;
    case engine::PlatformKind::Android:
    case engine::PlatformKind::Desktop: return kPlayStoreLink + id;
  }
  return appPlayStoreLink;
}

engine::Routine CrossPromo::FetchSettings() {
  const engine::WebResponse r = co_await engine().web.GetText(storeSettingLink);
  if (r.result != engine::WebResult::Success) {
    LogFailure(r);
    co_return;
  }
  const std::optional<int32_t> seconds = text::ParseWholeInt(r.body);
  if (!seconds) {
    engine::LogError("promo", storeSettingLink,
                     "the settings file is not a whole number of seconds; the catalogue is not fetched");
    co_return;
  }
  repeatRate = *seconds;
  StartRoutine(FetchCatalogue(storeTextLink));
}

engine::Routine CrossPromo::FetchCatalogue(std::string url) {
  const engine::WebResponse r = co_await engine().web.GetText(url);
  if (r.result != engine::WebResult::Success) {
    LogFailure(r);
    co_return;
  }
  std::vector<size_t> leftOut;
  downloadedString = text::WithoutLongLines(r.body, text::kMaxLineBytes, leftOut);
  if (!leftOut.empty())
    engine::LogError("promo", url,
                     fmt::format("{} catalogue line{} over the {}-byte limit left out (the first: line {})",
                                 leftOut.size(), leftOut.size() == 1 ? "" : "s", text::kMaxLineBytes, leftOut.front()));
  if (repeatRate > 0) {
    InvokeRepeating([this] { ProcessTextData(); }, 0.0, repeatRate);
  } else {
    // A period of nothing would spin: one pass, and the icon stays on that game.
    engine::LogError("promo", storeSettingLink,
                     fmt::format("{} s between icon changes is not positive; one rotation pass, no repeat", repeatRate));
    Invoke([this] { ProcessTextData(); }, 0.0);
  }
}

void CrossPromo::ProcessTextData() {
  engine::SettingsStore& store = engine().store();
  // The pass's marks and the index reach the file in one commit, not one sync each.
  const engine::SettingsStore::Batch batch(store);
  const std::string& appId = engine().platform.packageId;

  // 1. The catalogue's lines. They become appsText as they are unless the
  // filter below replaces them (moved, not copied: a catalogue may be long).
  std::vector<std::string> lines = text::SplitLines(downloadedString);
  const auto failAt = [&](size_t lineNumber, std::string_view what) {
    appsText = std::move(lines);
    CatalogueError(lineNumber, what);
  };

  // 2. This app's own line names the category to promote; the last one wins.
  std::vector<std::string> ownLineLog;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (text::FirstField(line) != appId) continue;
    const size_t underscore = line.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= line.size()) {
      failAt(n + 1, "this app's own line has nothing after its last underscore");
      return;
    }
    const char digit = line[underscore + 1];
    ownLineLog.push_back(engine::ForLog(fmt::format("games to show: {}", digit)));
    engine::Log(ownLineLog.back());
    if (digit < '0' || digit > '9') {
      failAt(n + 1, "this app's own line has no category digit after its last underscore");
      return;
    }
    selectCategory = static_cast<Category>(digit - '0');
  }

  // 3. The games of that category, this app left out; category 0 takes the whole catalogue.
  if (selectCategory != Category::Uncategorized) {
    std::vector<size_t> kept;
    for (size_t n = 0; n < lines.size(); ++n) {
      const std::string_view line = lines[n];
      const size_t first = line.find('_');
      if (first == std::string_view::npos) {
        failAt(n + 1, "no category field");
        return;
      }
      const size_t second = line.find('_', first + 1);
      const std::optional<int32_t> c = text::ParseWholeInt(
          line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
      if (!c) {
        failAt(n + 1, "the category field is not a whole number");
        return;
      }
      if (*c == static_cast<int32_t>(selectCategory) && line.substr(0, first) != appId) kept.push_back(n);
    }
    std::vector<std::string> working;
    working.reserve(kept.size());
    for (size_t n : kept) working.push_back(std::move(lines[n]));
    appsText = std::move(working);
  } else {
    appsText = std::move(lines);
  }

  // 4. Nothing of this category: the icon stays as it is.
  if (appsText.empty()) return;
  const int32_t count = static_cast<int32_t>(appsText.size());

  int32_t index = store.GetInt(core::keys::GameToShow);
  if (index < 0 || index >= count) {
    engine::LogError("promo", core::keys::GameToShow,
                     fmt::format("{} is outside the {} games of the rotation; starting at the first", index, count));
    index = 0;
  }
  // Games already shown in this cycle are walked over in a loop. Each step
  // of the walk repeats the pass's earlier log lines, as a fresh pass would,
  // and the index reaches the store when the walk stops (nothing reads it
  // in between, and every run starts it at 0).
  for (bool firstStep = true;; firstStep = false) {
    if (!firstStep)
      for (const std::string& line : ownLineLog) engine::Log(line);

    // 5. The current game.
    const std::string& line = appsText[static_cast<size_t>(index)];
    const std::vector<std::string_view> fields = text::Fields(line);
    if (fields.size() < 2 || !text::ParseWholeInt(fields[1])) {
      store.SetInt(core::keys::GameToShow, index);
      CatalogueError(static_cast<size_t>(index) + 1,
                     fields.size() < 2 ? "no category field" : "the category field is not a whole number");
      return;
    }
    app = line;
    appPackage = std::string(fields[0]);
    category = std::string(fields[1]);

    // 6. The first pass keeps the list and starts the picture downloads.
    if (allAppPackages.empty()) {
      for (const std::string& entry : appsText) {
        allAppPackages.push_back(entry);
        engine::Log(engine::ForLog(entry));
      }
      if (!DownloadAllImages()) {
        store.SetInt(core::keys::GameToShow, index);
        return;
      }
    }

    // 7., 8. The game's mark.
    engine::Log("Random App: " + engine::ForLog(appPackage));
    engine::Log("App Category: " + engine::ForLog(category));
    const std::string markKey = core::keys::CrossPromoMark(appPackage);
    const int32_t mark = store.GetInt(markKey);

    // 9. Not shown yet in this cycle: it goes on the icon now.
    if (mark <= 0) {
      store.SetInt(markKey, mark + 1);
      imageLink = appPackage;
      appPlayStoreLink = StoreLink(appPackage);
      if (cpIcon)
        if (auto* button = cpIcon->gameObject().GetComponent<engine::UIButton>()) {
          button->onClick.clear();
          button->AddListener([this] { OnClickListener(); });
        }
      KeepPicturesFrom(static_cast<size_t>(index));
      if (!GetImage()) {
        store.SetInt(core::keys::GameToShow, index);
        return;
      }
      ++index;
      store.SetInt(core::keys::GameToShow, index >= count ? 0 : index);
      return;
    }

    // 10. Shown already: on to the next; past the end the cycle is complete.
    engine::Log("Stopped Showing Game: " + engine::ForLog(appPackage));
    ++index;
    if (index >= count) {
      for (const std::string& entry : appsText) {
        const std::string key = core::keys::CrossPromoMark(text::FirstField(entry));
        if (store.GetInt(key) != 0) store.SetInt(key, 0);
      }
      index = 0;
      store.SetInt(core::keys::GameToShow, 0);
    }
  }
}

bool CrossPromo::GetImage() {
  engine::Log("Image Link: " + engine::ForLog(imageLink));
  const auto holder = imagesDictionary.find(imageLink);
  if (holder == imagesDictionary.end()) {
    engine::LogError("promo", engine::ForLog(imageLink), "no picture holder for this game; rotation pass ends");
    return false;
  }
  if (cpIcon) cpIcon->picture = holder->second ? holder->second->picture : nullptr;
  return true;
}

bool CrossPromo::DownloadAllImages() {
  // Holders without a parent of their own hang under the catalogue object, so they live as long as it does.
  engine::GameObject* parent = downloadedImagesParent ? downloadedImagesParent : &gameObject();
  downloadedSprites.assign(allAppPackages.size(), nullptr);
  picturesWanted.clear();
  for (size_t k = 0; k < allAppPackages.size(); ++k) {
    const std::string& entry = allAppPackages[k];
    // Hidden from the start: a holder only ever receives its picture.
    engine::GameObject& holder = engine().CreateObject(fmt::format("Sprite {}", k), parent);
    holder.SetActive(false);
    downloadedSprites[k] = &holder.AddComponent<engine::UIImage>();
    if (!imagesDictionary.emplace(std::string(text::FirstField(entry)), downloadedSprites[k]).second) {
      engine::LogError("promo", fmt::format("game {}", k + 1),
                       fmt::format("the id \"{}\" is repeated; this and later games get no picture",
                                   engine::ForLog(text::FirstField(entry))));
      return false;
    }
  }
  return true;
}

void CrossPromo::KeepPicturesFrom(size_t index) {
  const size_t count = downloadedSprites.size();
  if (count == 0) return;
  std::vector<size_t> wanted;
  for (size_t k = 0; k <= static_cast<size_t>(std::max(0, picturesAhead)) && k < count; ++k)
    wanted.push_back((index + k) % count);
  const auto among = [](const std::vector<size_t>& list, size_t k) {
    return std::find(list.begin(), list.end(), k) != list.end();
  };
  for (size_t k : picturesWanted) {
    engine::UIImage* holder = downloadedSprites[k];
    if (among(wanted, k) || !holder) continue;
    engine().web.CancelOwnedBy(holder);  // a download still under way is called off
    holder->picture = nullptr;
  }
  for (size_t k : wanted) {
    engine::UIImage* holder = downloadedSprites[k];
    // Holders after a repeated id were never made.
    if (among(picturesWanted, k) || !holder || holder->picture) continue;
    const std::string url = storeImagesFolderLink + engine::PercentEncode(allAppPackages[k]);
    imageloader::ImageLoader::Create().SetURL(url).SetTarget(*holder).Start();
    engine::Log(url);
  }
  picturesWanted = std::move(wanted);
}

void CrossPromo::Update(float) {
  // The current game's picture first: past the budget, the furthest ones go.
  std::size_t kept = 0;
  for (size_t k : picturesWanted) {
    engine::UIImage* holder = downloadedSprites[k];
    if (!holder || !holder->picture || !holder->picture->texture) continue;
    const std::size_t bytes = holder->picture->texture->rgba.size();
    if (kept + bytes <= pictureBudget) {
      kept += bytes;
      continue;
    }
    engine::LogError("promo", engine::ForLog(text::FirstField(allAppPackages[k])),
                     fmt::format("a picture of {}x{} does not fit the {} MiB picture budget; let go",
                                 holder->picture->texture->width, holder->picture->texture->height, pictureBudget >> 20));
    holder->picture = nullptr;
  }
}

void CrossPromo::ShowCrossPromotionIcon() {
  if (!i || i->downloadedSprites.empty() || !i->cpIcon) return;
  // Picture and link of the same game, so the page opened is the game on the icon.
  if (const auto holder = i->imagesDictionary.find(i->appPackage);
      holder != i->imagesDictionary.end() && holder->second)
    i->cpIcon->picture = holder->second->picture;
  i->appPlayStoreLink = i->StoreLink(i->appPackage);
  i->cpIcon->gameObject().SetActive(true);
  if (auto* animator = i->cpIcon->gameObject().GetComponent<engine::Animator>()) animator->SetBool("Animate", true);
}

void CrossPromo::HideCrossPromotionIcon() {
  if (!i || !i->cpIcon) return;
  i->cpIcon->gameObject().SetActive(false);
}

void CrossPromo::OnClickListener() {
  engine().platform.OpenURL(appPlayStoreLink);
  engine::Log("Opening: " + engine::ForLog(appPlayStoreLink));
  engine().store().SetInt(core::keys::CrossPromoMark(appPackage), 1);
  ProcessTextData();
}

}  // namespace promo
