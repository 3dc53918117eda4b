// Stored times.
#include "core/stored_time.h"

#include <charconv>
#include <fmt/format.h>

#include "engine/log.h"
#include "engine/settings_store.h"

namespace core {

// Keeps Unix seconds as decimal text and accepts on reading only text that parses whole, negative
// numbers included.
std::optional<int64_t> ReadStoredTime(const engine::SettingsStore& store, std::string_view key) {
  if (!store.HasKey(key)) return std::nullopt;
  const std::string text = store.GetString(key);
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it can't use, so "12x" yields 12 with ptr short of
  // end; a number beyond 64 bits sets ec.
  if (text.empty() || ec != std::errc() || ptr != end) {
    engine::LogError("store", key, fmt::format("'{}' is not a time in seconds; reading it as absent", text));
    return std::nullopt;
  }
  return value;
}

void WriteStoredTime(engine::SettingsStore& store, std::string_view key, int64_t unixSeconds) {
  store.SetString(key, std::to_string(unixSeconds));
}

}  // namespace core
