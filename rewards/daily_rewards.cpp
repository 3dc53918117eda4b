// DailyRewards: the package's calendar and window.
#include "rewards/daily_rewards.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_text.h"

namespace rewards {

// Runs a repeating reward calendar from two stored values, the last day claimed and the time of
// that claim. Whether a claim is open and which day comes next are worked out afresh from the
// store and the clock at every call. Claim writes both values and then tells the listeners, while
// Refresh paints the tiles, button and text from the same answers. Claim paints nothing itself, so
// the button's listener refreshes right after it.
void DailyRewards::Created() {
  if (claimButton)
    claimButton->AddListener([this] {
      Claim();
      Refresh();
      Sound();
    });
  if (closeButton)
    closeButton->AddListener([this] {
      CloseWindow();
      Sound();
    });
  if (closeWindowButton)
    closeWindowButton->AddListener([this] {
      CloseWindow();
      Sound();
    });
  if (rewardPanelCloseButton)
    rewardPanelCloseButton->AddListener([this] {
      if (rewardPanel) rewardPanel->SetActive(false);
    });
  Refresh();
  if (openWhenAvailable && CanClaim()) OpenWindow();
}

// The time is stored as text and must parse to its last character: "12x" stops early and counts as
// no claim, like a missing key.
std::optional<int64_t> DailyRewards::LastClaim() const {
  const auto& store = engine().store();
  if (!store.HasKey(LastClaimKey())) return std::nullopt;
  const std::string text = store.GetString(LastClaimKey());
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    engine::LogError("daily rewards", LastClaimKey(), fmt::format("'{}' is not a time; counting no claim yet", text));
    return std::nullopt;
  }
  return value;
}

int DailyRewards::ClaimedDay() const {
  const int32_t day = engine().store().GetInt(DayKey());
  const int count = static_cast<int>(rewards.size());
  return day >= 0 && day <= count ? day : 0;  // a damaged value starts the list again
}

bool DailyRewards::CanClaim() const {
  if (rewards.empty()) return false;
  const std::optional<int64_t> last = LastClaim();
  if (!last) return true;
  // A clock set back before the last claim waits until it passes it again.
  const int64_t now = engine().clock.Now();
  int64_t since = 0;
  // A stored time at an extreme can overflow the difference; then only the order of the two times
  // decides.
  if (__builtin_sub_overflow(now, *last, &since)) return now > *last;  // ages apart
  return since >= 0 && since >= waitSeconds;
}

// With 7 rewards, 3 claimed gives day 4 and 7 claimed wraps to day 1. An empty list also gives 1,
// but CanClaim refuses it.
int DailyRewards::NextDay() const {
  const int count = static_cast<int>(rewards.size());
  const int claimed = ClaimedDay();
  return count == 0 || claimed >= count ? 1 : claimed + 1;
}

const RewardRecord* DailyRewards::RewardFor(int day) const {
  if (day < 1 || day > static_cast<int>(rewards.size())) return nullptr;
  return &rewards[static_cast<size_t>(day - 1)];
}

void DailyRewards::Claim() {
  if (!CanClaim()) return;
  const int day = NextDay();
  auto& store = engine().store();
  // Both values are stored before the callbacks run, so a callback that reads them finds this
  // claim already counted.
  store.SetInt(DayKey(), day);
  store.SetString(LastClaimKey(), std::to_string(engine().clock.Now()));
  if (onClaim) onClaim(day);
  if (onClaimed) onClaimed();
}

void DailyRewards::Update(float) {
  if (window && window->ActiveInHierarchy()) Refresh();  // the countdown runs while the window is open
}

void DailyRewards::OpenWindow() {
  Refresh();
  if (window) window->SetActive(true);
}

void DailyRewards::CloseWindow() {
  if (window) window->SetActive(false);
}

void DailyRewards::Refresh() {
  const bool available = CanClaim();
  const int next = NextDay();
  // After the last day the list starts again: every tile but the next is open.
  const int claimed = next == 1 ? 0 : next - 1;
  for (size_t t = 0; t < dayTiles.size(); ++t) {
    if (!dayTiles[t]) continue;
    const int day = static_cast<int>(t) + 1;
    if (auto* image = dayTiles[t]->GetComponent<engine::UIImage>())
      image->color = day <= claimed ? claimedColor : day == next && available ? availableColor : lockedColor;
  }
  if (claimButton) claimButton->interactable = available;
  if (statusText) {
    if (available) {
      statusText->text = fmt::format("Day {} is waiting", next);
    } else if (const std::optional<int64_t> last = LastClaim()) {
      int64_t due = 0, left = 0;
      if (__builtin_add_overflow(*last, waitSeconds, &due) || __builtin_sub_overflow(due, engine().clock.Now(), &left))
        left = 0;
      left = std::max<int64_t>(0, left);
      // Hours are not wrapped into days: 3725 seconds left reads 01:02:05, and 90000 reads
      // 25:00:00.
      statusText->text = fmt::format("Next reward in {:02}:{:02}:{:02}", left / 3600, left / 60 % 60, left % 60);
    } else {
      // Only an empty reward list gets here, since CanClaim allows a claim whenever no last one
      // can be read.
      statusText->text = "";
    }
  }
}

}  // namespace rewards
