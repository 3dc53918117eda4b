// Platform services.
#include "engine/platform.h"

#include <algorithm>
#include <cctype>

#include "engine/log.h"

namespace engine {

// Gates web and store links before they reach the system: OpenURL asks IsOpenableUrl first,
// records an accepted link in openedUrls, then hands it to the opener callback if one is set.
bool Platform::IsOpenableUrl(const std::string& url) {
  static const char* const kSchemes[] = {"https://", "http://", "market://", "itms-apps://"};
  const bool schemeOk = std::any_of(std::begin(kSchemes), std::end(kSchemes), [&](const char* s) {
    return url.rfind(s, 0) == 0 && url.size() > std::char_traits<char>::length(s);
  });
  // No spaces or control characters: the system opener gets one plain argument.
  const bool charsOk = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
  return schemeOk && charsOk;
}

bool Platform::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    LogError("platform", url, "refused to open: not an http, https or store address");
    return false;
  }
  openedUrls.push_back(url);
  if (opener) opener(url);
  return true;
}

}  // namespace engine
