// CrossPromo: the fetch chain, the rotation pass, the picture holders and the icon.
#include "promo/cross_promo.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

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
  {
    engine::WebResponse r = co_await engine().web.GetText(url);
    if (r.result != engine::WebResult::Success) {
      LogFailure(r);
      co_return;
    }
    std::vector<size_t> leftOut;
    bool linesCut = false;
    text::DropLongLines(r.body, text::kMaxLineBytes, leftOut, text::kMaxLines, &linesCut);
    r.body.shrink_to_fit();  // it grew by doubling as it came
    downloadedString = std::move(r.body);
    if (!leftOut.empty())
      engine::LogError("promo", url,
                       fmt::format("{} catalogue line{} over the {}-byte limit left out (the first: line {})",
                                   leftOut.size(), leftOut.size() == 1 ? "" : "s", text::kMaxLineBytes,
                                   leftOut.front()));
    if (linesCut)
      engine::LogError("promo", url, fmt::format("more than {} catalogue lines; the rest is left out", text::kMaxLines));
  }
  // A long catalogue is read a slice a frame, and the first pass's list of
  // its games logged ahead of it the same way, so no frame stalls on it;
  // a short one is all read in this frame.
  while (!ReadCatalogue(std::max<size_t>(linesReadPerFrame, 1))) co_await engine::nextFrame();
  if (FirstPassListsTheGames())
    while (!LogGamesAhead(std::max<size_t>(linesLoggedPerFrame, 1))) co_await engine::nextFrame();
  if (repeatRate > 0) {
    InvokeRepeating([this] { ProcessTextData(); }, 0.0, repeatRate);
  } else {
    // A period of nothing would spin: one pass, and the icon stays on that game.
    engine::LogError("promo", storeSettingLink,
                     fmt::format("{} s between icon changes is not positive; one rotation pass, no repeat", repeatRate));
    Invoke([this] { ProcessTextData(); }, 0.0);
  }
}

bool CrossPromo::ReadCatalogue(size_t budget) {
  // A new body is read from the start (a run fetches one).
  if (!reading || !downloadedString.empty()) {
    reading = std::make_shared<Reading>();
    reading->catalogue = std::make_shared<text::Catalogue>();
    reading->catalogue->text = std::move(downloadedString);
    downloadedString.clear();
    const std::string& text = reading->catalogue->text;
    reading->catalogue->lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  }
  Reading& r = *reading;
  text::Catalogue& catalogue = *r.catalogue;
  const std::string& appId = engine().platform.packageId;

  // 1., 2. The lines, and this app's own lines among them.
  while (r.splitFrom != std::string::npos) {
    if (budget == 0) return false;
    const size_t first = catalogue.lines.size();
    r.splitFrom = text::SplitSome(catalogue, r.splitFrom, budget);
    budget -= std::min(budget, catalogue.lines.size() - first);
    for (size_t n = first; n < catalogue.lines.size() && !r.ownFailure; ++n) {
      const std::string_view line = catalogue[n];
      if (text::FirstField(line) != appId) continue;
      const size_t underscore = line.rfind('_');
      if (underscore == std::string_view::npos || underscore + 1 >= line.size()) {
        r.ownFailure = Failure{n + 1, "this app's own line has nothing after its last underscore"};
        break;
      }
      const char digit = line[underscore + 1];
      r.ownDigits += digit;
      if (digit < '0' || digit > '9')
        r.ownFailure = Failure{n + 1, "this app's own line has no category digit after its last underscore"};
      else
        r.ownCategory = static_cast<Category>(digit - '0');
    }
  }
  if (r.ownFailure) return true;  // every pass ends at that line

  // 3. The working list of the category promoted now: the own line's, or the scene's.
  const Category promoted = r.ownCategory.value_or(selectCategory);
  if (r.filteredFor != promoted) {
    r.filteredFor = promoted;
    r.filterNext = 0;
    r.kept.clear();
    r.working.reset();
    r.filterFailure.reset();
    r.filtered = promoted == Category::Uncategorized;  // the whole catalogue, unchanged
    r.seen.clear();
    r.repeatNext = 0;
    r.firstRepeat = SIZE_MAX;
    r.repeatsChecked = false;
  }
  const size_t lineCount = catalogue.lines.size();
  while (!r.filtered) {
    if (r.filterNext == lineCount) {
      r.kept.shrink_to_fit();
      r.working = std::make_shared<const std::vector<uint32_t>>(std::move(r.kept));
      r.kept = {};
      r.filtered = true;
      break;
    }
    if (budget == 0) return false;
    --budget;
    const size_t n = r.filterNext++;
    const std::string_view line = catalogue[n];
    const size_t first = line.find('_');
    if (first == std::string_view::npos) {
      r.filterFailure = Failure{n + 1, "no category field"};
      return true;
    }
    const size_t second = line.find('_', first + 1);
    const std::optional<int32_t> c = text::ParseWholeInt(
        line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    if (!c) {
      r.filterFailure = Failure{n + 1, "the category field is not a whole number"};
      return true;
    }
    if (*c == static_cast<int32_t>(promoted) && line.substr(0, first) != appId) r.kept.push_back(static_cast<uint32_t>(n));
  }
  if (r.filterFailure) return true;

  // Where the working list first repeats an id: the picture set-up stops there.
  const text::LineList list = WorkingList();
  while (!r.repeatsChecked) {
    if (r.seen.empty()) r.seen.assign(std::bit_ceil(std::max<size_t>(2 * list.size(), 16)), 0);
    if (r.repeatNext == list.size()) {
      r.repeatsChecked = true;
      r.seen = {};
      break;
    }
    if (budget == 0) return false;
    --budget;
    const size_t k = r.repeatNext++;
    const std::string_view id = text::FirstField(list[k]);
    const size_t mask = r.seen.size() - 1;
    for (size_t at = std::hash<std::string_view>{}(id) & mask;; at = (at + 1) & mask) {
      if (r.seen[at] == 0) {
        r.seen[at] = static_cast<uint32_t>(k + 1);
        break;
      }
      if (text::FirstField(list[r.seen[at] - 1]) == id) {
        r.firstRepeat = k;
        r.repeatNext = list.size();
        break;
      }
    }
  }
  return true;
}

text::LineList CrossPromo::WorkingList() const { return text::LineList(reading->catalogue, reading->working); }

bool CrossPromo::FirstPassListsTheGames() {
  if (!allAppPackages.empty() || !ReadCatalogue(0) || reading->ownFailure || reading->filterFailure) return false;
  const text::LineList list = WorkingList();
  if (list.empty()) return false;
  // The first pass lists them once its current game is read (step 5).
  int32_t index = engine().store().GetInt(core::keys::GameToShow);
  if (index < 0 || static_cast<size_t>(index) >= list.size()) index = 0;
  const std::vector<std::string_view> fields = text::Fields(list[static_cast<size_t>(index)]);
  return fields.size() >= 2 && text::ParseWholeInt(fields[1]).has_value();
}

bool CrossPromo::LogGamesAhead(size_t most) {
  const text::LineList list = WorkingList();
  size_t& logged = reading->gamesLogged;
  for (const size_t end = std::min(list.size(), logged + most); logged < end; ++logged)
    engine::Log(engine::ForLog(list[logged]));
  return logged == list.size();
}

void CrossPromo::ProcessTextData() {
  engine::SettingsStore& store = engine().store();
  // The pass's marks and the index reach the file in one commit, not one sync each.
  const engine::SettingsStore::Batch batch(store);

  // 1. to 3. as read once for the run; whatever is left of reading it, at once.
  ReadCatalogue(SIZE_MAX);
  Reading& r = *reading;
  const text::LineList wholeCatalogue(r.catalogue, nullptr);

  // 2. This app's own lines name the category to promote; the last one wins.
  const auto logOwnLines = [&] {
    for (const char digit : r.ownDigits) engine::Log(engine::ForLog(fmt::format("games to show: {}", digit)));
  };
  logOwnLines();
  if (r.ownCategory) selectCategory = *r.ownCategory;
  if (r.ownFailure || r.filterFailure) {
    appsText = wholeCatalogue;
    const Failure& failure = r.ownFailure ? *r.ownFailure : *r.filterFailure;
    CatalogueError(failure.lineNumber, failure.what);
    return;
  }

  // 3. The games of that category, this app left out; category 0 takes the whole catalogue.
  appsText = WorkingList();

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
    if (!firstStep) logOwnLines();

    // 5. The current game.
    const std::string_view line = appsText[static_cast<size_t>(index)];
    const std::vector<std::string_view> fields = text::Fields(line);
    if (fields.size() < 2 || !text::ParseWholeInt(fields[1])) {
      store.SetInt(core::keys::GameToShow, index);
      CatalogueError(appsText.LineOf(static_cast<size_t>(index)) + 1,
                     fields.size() < 2 ? "no category field" : "the category field is not a whole number");
      return;
    }
    app = std::string(line);
    appPackage = std::string(fields[0]);
    category = std::string(fields[1]);

    // 6. The first pass keeps the list and makes the picture holders (its
    // games may have been logged ahead of it while the catalogue came in).
    if (allAppPackages.empty()) {
      allAppPackages = appsText;
      LogGamesAhead(allAppPackages.size());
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
      for (size_t k = 0; k < appsText.size(); ++k) {
        const std::string key = core::keys::CrossPromoMark(text::FirstField(appsText[k]));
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
  downloadedSprites.assign(allAppPackages.size(), nullptr);
  picturesWanted.clear();
  // The first games' holders now; later ones as their games come near the icon.
  const size_t repeat = reading ? reading->firstRepeat : SIZE_MAX;
  for (size_t k = 0; k < std::min(allAppPackages.size(), kHeldAtOnce) && k <= repeat; ++k) MakeHolder(k);
  if (repeat == SIZE_MAX) return true;
  engine::LogError("promo", fmt::format("game {}", repeat + 1),
                   fmt::format("the id \"{}\" is repeated; this and later games get no picture",
                               engine::ForLog(text::FirstField(allAppPackages[repeat]))));
  return false;
}

void CrossPromo::MakeHolder(size_t k) {
  // Holders without a parent of their own hang under the catalogue object, so they live as long as it does.
  engine::GameObject* parent = downloadedImagesParent ? downloadedImagesParent : &gameObject();
  // Hidden from the start: a holder only ever receives its picture.
  engine::GameObject& holder = engine().CreateObject(fmt::format("Sprite {}", k), parent);
  holder.SetActive(false);
  downloadedSprites[k] = &holder.AddComponent<engine::UIImage>();
  // The holder of a repeated id is made, but the id keeps its first game's.
  imagesDictionary.emplace(std::string(text::FirstField(allAppPackages[k])), downloadedSprites[k]);
}

void CrossPromo::DropHolder(size_t k) {
  engine::UIImage* holder = downloadedSprites[k];
  const auto entry = imagesDictionary.find(text::FirstField(allAppPackages[k]));
  if (entry != imagesDictionary.end() && entry->second == holder) imagesDictionary.erase(entry);
  downloadedSprites[k] = nullptr;
  engine().Destroy(holder->gameObject());  // its download, if any, goes with it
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
    if (k >= kHeldAtOnce) {
      DropHolder(k);
      continue;
    }
    engine().web.CancelOwnedBy(holder);  // a download still under way is called off
    holder->picture = nullptr;
  }
  const size_t repeat = reading ? reading->firstRepeat : SIZE_MAX;
  for (size_t k : wanted) {
    // No game from a repeated id on gets a holder.
    if (!downloadedSprites[k] && k >= kHeldAtOnce && k < repeat) MakeHolder(k);
    engine::UIImage* holder = downloadedSprites[k];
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
