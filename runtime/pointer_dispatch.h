// Pointer presses and releases (mouse and touches) handed to what is under
// them: the UI's buttons, or a full-screen ad's close button and creative.
// Shared by the window runtimes (desktop/ and web/). Depends on engine/ and
// the house ad network's full-screen ads.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <vector>

namespace engine {
class Engine;
class UIButton;
}  // namespace engine
namespace adnet {
class HouseAds;
}

namespace runtime {

struct PointerEvent {
  int id;
  glm::vec2 position;  // reference pixels
  bool down;           // false: went up
};

// A click is a release over the same button the press went down on.
class PointerButtons {
 public:
  void Dispatch(engine::Engine& engine, const std::vector<PointerEvent>& events);
  const engine::UIButton* Held(int id) const;

 private:
  std::map<int, engine::UIButton*> held;
  int loads = -1;
};

// A click on a full-screen ad: its close button (once it shows) closes it,
// anywhere else on the creative opens the ad's page.
void AdPointer(adnet::HouseAds& house, const std::vector<PointerEvent>& events);

}  // namespace runtime
