// RateUs: the rating prompt.
#include "menus/rate_us.h"

#include "core/settings_keys.h"
#include "core/stored_time.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/web.h"

namespace menus {

namespace keys = core::keys;

RateUs* RateUs::i = nullptr;

void RateUs::Created() {
  if (!i) {
    i = this;
    engine().DontDestroyOnLoad(gameObject());
  } else {
    engine().Destroy(gameObject());  // at the end of this frame
  }
  // A copy on its way out still runs its check, on its own panel.
  if (checkRateOnStart) RateSequence();
}

void RateUs::Destroyed() {
  if (i == this) i = nullptr;
}

void RateUs::RateSequence() {
  auto& store = engine().store();
  if (store.GetInt(keys::NeverRate) != 0) return;
  const int64_t now = engine().clock.Now();
  // A damaged "oldDateTime" reads as absent: the count starts again from now.
  if (const std::optional<int64_t> old = core::ReadStoredTime(store, keys::OldDateTime)) {
    if (*old < now) {
      RatingPopup();
      core::WriteStoredTime(store, keys::OldDateTime, now);
      engine::Log("worked");
    }
  } else {
    core::WriteStoredTime(store, keys::OldDateTime, now);
  }
}

void RateUs::RatingPopup() {
  if (ratePanel) ratePanel->SetActive(true);
}

void RateUs::Rate() {
  engine().store().SetInt(keys::NeverRate, 1);
  // The package id is the engine's, but it goes into an address: encoded, it cannot change where the address leads.
  engine().platform.OpenURL(storeDetailsUrl + engine::PercentEncode(engine().platform.packageId));
}

void RateUs::LaterRate() {
  if (ratePanel) ratePanel->SetActive(false);
}

void RateUs::NeverRate() {
  engine().store().SetInt(keys::NeverRate, 1);
  if (ratePanel) ratePanel->SetActive(false);
}

void RateUs::CheckRating() {
  if (!i) {
    engine::LogError("rating", "CheckRating", "no rating prompt has been created yet; nothing checked");
    return;
  }
  i->RateSequence();
}

void RateUs::ShowRatingUnconditionally() {
  if (!i) {
    engine::LogError("rating", "ShowRatingUnconditionally", "no rating prompt has been created yet; nothing shown");
    return;
  }
  i->RatingPopup();
}

}  // namespace menus
