// Stored times: Unix seconds kept in the settings store as decimal text
// ("LastClaim", "oldDateTime"). Reading one gives none when the key is
// absent, and also when it holds anything but a plain decimal integer (an
// old or damaged store, a hand-edited file): that is logged once per read
// and the caller treats the key as never written. Depends on engine/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class SettingsStore;
}

namespace core {

std::optional<int64_t> ReadStoredTime(const engine::SettingsStore& store, std::string_view key);
void WriteStoredTime(engine::SettingsStore& store, std::string_view key, int64_t unixSeconds);

}  // namespace core
