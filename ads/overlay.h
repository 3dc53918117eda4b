// The rewarded-ad overlays: the first child of the first active object
// carrying the marker (LoadingAdPanel or NoAdPanel). Menus and gameplay
// both show and hide them while a rewarded ad is awaited.
#pragma once

#include "engine/engine.h"

namespace ads {

template <class Marker>
engine::GameObject* Overlay(const engine::Engine& e) {
  for (Marker* marker : e.FindComponents<Marker>()) {
    const engine::GameObject& holder = marker->gameObject();
    if (holder.ActiveInHierarchy()) return holder.Children().empty() ? nullptr : holder.Children().front();
  }
  return nullptr;
}

}  // namespace ads
