// Sprite: a picture made at run time from part of a texture (a downloaded
// picture, say), with its pivot. What an image element shows when it has
// one. Depends on engine/web (the decoded picture type).
#pragma once

#include <glm/glm.hpp>
#include <memory>

#include "engine/web.h"

namespace engine {

struct Sprite {
  std::shared_ptr<const Picture> texture;
  glm::vec2 rectPosition{0.0f};  // texture pixels, from the top left
  glm::vec2 rectSize{0.0f};
  glm::vec2 pivot{0.5f, 0.5f};   // 0..1 of the rectangle

  // A picture of `rect` of `texture`; null without a texture.
  static std::shared_ptr<const Sprite> Create(std::shared_ptr<const Picture> texture, glm::vec2 rectPosition,
                                              glm::vec2 rectSize, glm::vec2 pivot) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rectPosition = rectPosition;
    s->rectSize = rectSize;
    s->pivot = pivot;
    return s;
  }
  // The whole texture with its pivot at the centre.
  static std::shared_ptr<const Sprite> Whole(std::shared_ptr<const Picture> texture) {
    if (!texture) return nullptr;
    const glm::vec2 size{static_cast<float>(texture->width), static_cast<float>(texture->height)};
    return Create(std::move(texture), {0.0f, 0.0f}, size, {0.5f, 0.5f});
  }
};

}  // namespace engine
