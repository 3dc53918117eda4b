// CrossPromo: the cross-promotion catalogue and its icon. One object
// lives for the whole run (a later copy removes itself): it fetches the
// promotion server's settings file (seconds between icon changes) and
// catalogue once, keeps the games of this app's category, and rotates the
// icon through them, one game per period, each game once per cycle. The
// marks of the games shown so far persist in the settings store, each
// under a key of its own (core::keys::CrossPromoMark), so a cycle goes on
// across runs and no catalogue line can reach one of the game's own keys.
// The catalogue is read once, a slice a frame (its text and a small record
// a line; the working list is numbers into it), since every pass of a run
// works from the same text. The first kHeldAtOnce games get their hidden
// picture holders at the first pass; later ones get one while they are on
// the icon or among the next few, the games whose pictures are fetched and
// kept within a memory budget. So a long catalogue costs a few objects,
// downloads and pictures, not one per line, and a pass costs the games it
// shows or walks over, not the whole catalogue.
// Catalogue lines over text::kMaxLineBytes are left out with one log line.
// Panels show and hide the icon through the two class-wide operations.
// Depends on engine/, imageloader/ and core/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "promo/catalogue_text.h"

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
  text::LineList appsText;
  int32_t repeatRate = 0;
  Category selectCategory = Category::Uncategorized;  // scene, then this app's own catalogue line
  text::LineList allAppPackages;
  // A slot per game; a game past the first kHeldAtOnce has a holder (and an
  // entry in imagesDictionary) only while it is among PicturesWanted().
  std::vector<engine::UIImage*> downloadedSprites;
  std::map<std::string, engine::UIImage*, std::less<>> imagesDictionary;
  engine::GameObject* downloadedImagesParent = nullptr;  // scene
  // The catalogue's body as fetched, until the rotation reads it in (the
  // text then moves into the catalogue that the working lists number).
  std::string downloadedString;
  // Pictures fetched beyond the current game's, in rotation order, and the
  // decoded bytes the kept ones may take; a picture past it is let go.
  int picturesAhead = 2;
  std::size_t pictureBudget = 32u << 20;
  // Games that get their picture holders at the first pass, as one short
  // catalogue has them all; past these, holders come and go with the pictures.
  static constexpr size_t kHeldAtOnce = 64;
  // Catalogue lines read in a frame, and lines of the first pass's list of
  // games logged ahead of it in a frame, while a long catalogue comes in.
  size_t linesReadPerFrame = 20000;
  size_t linesLoggedPerFrame = 1000;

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
  // downloads (and holders) for those that come, the picture (and a holder
  // past the first kHeldAtOnce) let go for those that leave.
  void KeepPicturesFrom(size_t index);
  void MakeHolder(size_t k);
  void DropHolder(size_t k);
  std::vector<size_t> picturesWanted;

  // What the rotation needs of the catalogue, worked out once for the run
  // (steps 1 to 3 of a pass give the same on every pass): its lines, the
  // own lines' reading, the working list of one category, and where the
  // working list first repeats an id.
  struct Failure {
    size_t lineNumber;
    const char* what;
  };
  struct Reading {
    std::shared_ptr<text::Catalogue> catalogue;
    size_t splitFrom = 0;                      // npos once every line is in
    std::string ownDigits;                     // the character after each own line's last underscore, as logged
    std::optional<Category> ownCategory;       // the last own line's
    std::optional<Failure> ownFailure;
    std::optional<Category> filteredFor;       // the working list below is this category's
    size_t filterNext = 0;
    std::vector<uint32_t> kept;                // the working list while it is made
    std::shared_ptr<const std::vector<uint32_t>> working;  // none: the whole catalogue
    std::optional<Failure> filterFailure;
    bool filtered = false;
    std::vector<uint32_t> seen;                // ids met so far (entry + 1, open addressing)
    size_t repeatNext = 0;
    size_t firstRepeat = SIZE_MAX;             // the first entry whose id came before
    bool repeatsChecked = false;
    size_t gamesLogged = 0;                    // entries of the first pass's list logged ahead of it
  };
  // Reads in the catalogue, up to `budget` lines' worth of work; true once
  // all of it is read for the category the rotation promotes now.
  bool ReadCatalogue(size_t budget);
  // Whether the first pass will list the working list's games (it reaches
  // step 6), and logging the next `most` of them ahead of it: true when all are.
  bool FirstPassListsTheGames();
  bool LogGamesAhead(size_t most);
  text::LineList WorkingList() const;
  std::shared_ptr<Reading> reading;  // shared by a copy, which removes itself at once
};

}  // namespace promo
