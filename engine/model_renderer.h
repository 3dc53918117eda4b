// ModelRenderer: draws a model from content/models (by file name, without
// ".glb") at its object's pose, scaled by `size` around `center`, its
// colours multiplied by `tint`. Where the runtime has the model, it stands
// for the object's built-in look: the MeshRenderers on the object and under
// it are not drawn; where the model cannot be read, they are. Headless runs
// keep it as data.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/component.h"

namespace engine {

class ModelRenderer : public ComponentOf<ModelRenderer> {
 public:
  std::string model;
  glm::vec3 size{1.0f};
  glm::vec3 center{0.0f};
  glm::vec4 tint{1.0f};
  unsigned DrawKinds() const override { return kWorldPart; }
};

}  // namespace engine
