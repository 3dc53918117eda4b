// LoadingAdPanel: marks the object whose first child is the overlay shown
// while a rewarded ad is being fetched. The marker object stays active.
#pragma once

#include "engine/component.h"

namespace ads {

class LoadingAdPanel : public engine::ComponentOf<LoadingAdPanel> {};

}  // namespace ads
