// NoAdPanel: marks the object whose first child is the overlay shown when
// no rewarded ad came. The marker object stays active.
#pragma once

#include "engine/component.h"

namespace ads {

class NoAdPanel : public engine::ComponentOf<NoAdPanel> {};

}  // namespace ads
