// RateUs: the rating prompt. A panel asks the player to rate the game on
// its store page: rate now, later or never. The first copy created keeps
// the class-wide reference and survives scene changes; a later copy
// removes itself at the end of its first frame, after running its own
// check when asked to. The first check of a fresh install only records the
// time; each check in a later second shows the panel again, until the
// player rates or refuses. Depends on engine/ (store, clock, platform),
// core/ (store keys, stored times) and engine/web (percent-encoding).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/object.h"

namespace menus {

class RateUs : public engine::ComponentOf<RateUs> {
 public:
  // Scene settings.
  engine::GameObject* ratePanel = nullptr;
  bool checkRateOnStart = false;
  // The store's details address that the app's package id completes.
  std::string storeDetailsUrl = "https://play.google.com/store/apps/details?id=";

  void Created() override;
  void Destroyed() override;

  void Rate();
  void LaterRate();
  void NeverRate();
  static void CheckRating();
  static void ShowRatingUnconditionally();

 private:
  void RateSequence();
  void RatingPopup();

  static RateUs* i;
};

}  // namespace menus
