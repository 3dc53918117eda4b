// Animator: named boolean parameters that drive simple looks (a fade's
// "FadeIn", say). The runtime eases each look towards its parameter.
#pragma once

#include <map>
#include <string>

#include "engine/component.h"

namespace engine {

class Animator : public ComponentOf<Animator> {
 public:
  void SetBool(const std::string& name, bool value) { parameters[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = parameters.find(name);
    return it != parameters.end() && it->second;
  }

  std::map<std::string, bool> parameters;
};

}  // namespace engine
