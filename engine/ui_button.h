// UIButton: a pressable element. Listeners run in the order added, and
// only while the button is interactable and its object active.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {

class UIButton : public ComponentOf<UIButton> {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;

  void AddListener(std::function<void()> listener) { onClick.push_back(std::move(listener)); }
  // Returns false when the press is not taken (inactive or not interactable).
  bool Click();

  // Live buttons are on the engine's list, so a frame's look for one walks only them.
  void Enabled() override;
  void Disabled() override;
};

}  // namespace engine
