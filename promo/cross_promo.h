// CrossPromo: the cross-promotion catalogue and its icon. One object
// lives for the whole run (a later copy removes itself): it fetches the
// promotion server's settings file (seconds between icon changes) and
// catalogue once, keeps the games of this app's category, and rotates the
// icon through them, one game per period, each game once per cycle. The
// marks of the games shown so far persist in the settings store, each
// under a key of its own (core::keys::CrossPromoMark), so a cycle goes on
// across runs and no catalogue line can reach one of the game's own keys.
// Every game has a hidden picture holder, but pictures are fetched only
// for the game on the icon and the next few of the rotation, and kept
// only while they are among those and within a memory budget, so a long
// catalogue costs a few downloads and pictures, not one per line.
// Catalogue lines over text::kMaxLineBytes are left out with one log line.
// Panels show and hide the icon through the two class-wide operations.
// Depends on engine/, imageloader/ and core/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {
class GameObject;
class UIImage;
}  // namespace engine

namespace promo {

class CrossPromo : public engine::ComponentOf<CrossPromo> {
 public:
  enum class Category : int32_t {
    Uncategorized = 0,
    Action = 1,
    Beauty = 2,
    Parking = 3,
    Simulation = 4,
    Doctor = 5,
    HyperCasual = 6,
    Sports = 7,
    Horror = 8,
  };

  // The fixed parts of the store links, before the game's id.
  static constexpr const char* kPlayStoreLink = "https://play.google.com/store/apps/details?id=";
  static constexpr const char* kAppStoreLink = "itms-apps://itunes.apple.com/app/id";

  static CrossPromo* i;

  engine::UIImage* cpIcon = nullptr;      // scene: with a button and an animator on its object
  std::string imageLink;
  std::string storeTextLink;              // scene
  std::string storeSettingLink;           // scene
  std::string storeImagesFolderLink;      // scene; empty: the promotion server's "games/" folder
  std::string appPlayStoreLink;
  std::string app;
  std::string appPackage;
  std::string category;
  std::vector<std::string> appsText;
  int32_t repeatRate = 0;
  Category selectCategory = Category::Uncategorized;  // scene, then this app's own catalogue line
  std::vector<std::string> allAppPackages;
  std::vector<engine::UIImage*> downloadedSprites;
  std::map<std::string, engine::UIImage*, std::less<>> imagesDictionary;
  engine::GameObject* downloadedImagesParent = nullptr;  // scene
  std::string downloadedString;
  // Pictures fetched beyond the current game's, in rotation order, and the
  // decoded bytes the kept ones may take; a picture past it is let go.
  int picturesAhead = 2;
  std::size_t pictureBudget = 32u << 20;

  void Created() override;
  void Destroyed() override;
  void RemapReferences(const engine::CloneMap& map) override;
  void Update(float deltaTime) override;  // keeps the kept pictures within the budget

  // The rotation pass: scheduled every repeatRate seconds once the catalogue is in.
  void ProcessTextData();
  // Puts the current game's picture on the icon; false (logged) when it has no holder.
  bool GetImage();
  // The hidden picture holders; false (logged) at a repeated game id.
  // Their downloads start as their games come near the icon.
  bool DownloadAllImages();
  // Holders of the games from the rotation's entry `index` on that hold a
  // picture or have its download under way; the current game's first.
  const std::vector<size_t>& PicturesWanted() const { return picturesWanted; }
  static void ShowCrossPromotionIcon();
  static void HideCrossPromotionIcon();
  // The icon's click: the current game's store page, then on to the next game.
  void OnClickListener();

  // The store page of a game on the running platform: Google Play's
  // details page on Android (and on the desktop, which has no store of its
  // own), the App Store app page on iPhone. The id is percent-encoded.
  std::string StoreLink(std::string_view gameId) const;
  // The promotion server's folder of pictures on the services host.
  static std::string DefaultImagesFolderLink(const engine::Engine& engine);

 private:
  engine::Routine FetchSettings();
  engine::Routine FetchCatalogue(std::string url);
  // Moves the pictures kept to the game at `index` and the next ones:
  // downloads for those that come, the picture let go for those that leave.
  void KeepPicturesFrom(size_t index);
  std::vector<size_t> picturesWanted;
};

}  // namespace promo
