// SceneTimer: scene content that makes one call a set time after the
// scene starts (the splash screen moving on, say).
#pragma once

#include <functional>

#include "engine/component.h"

namespace scenes {

class SceneTimer : public engine::ComponentOf<SceneTimer> {
 public:
  double delay = 1.0;
  std::function<void()> action;

  void Started() override {
    if (action) Invoke(action, delay);
  }
};

}  // namespace scenes
