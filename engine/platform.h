// Platform services: opening a web or store page, quitting, vibrating, the
// platform kind and the app's package id. Only http, https and store
// schemes are opened, and never through a shell; headless runs record what
// was asked. Depends on engine/log.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class PlatformKind { Desktop, Android, IPhone };

class Platform {
 public:
  PlatformKind kind = PlatformKind::Desktop;
  std::string packageId = "com.haulway.truckgame";

  // The runtime's way to hand a checked URL to the system; none in headless runs.
  std::function<void(const std::string&)> opener;

  // Returns false (with a log line) when the URL is refused.
  bool OpenURL(const std::string& url);
  void Quit() { quitRequested = true; }
  void Vibrate() { ++vibrations; }

  std::vector<std::string> openedUrls;
  bool quitRequested = false;
  int vibrations = 0;

  static bool IsOpenableUrl(const std::string& url);
};

}  // namespace engine
