// The rating prompt's object: a RateUs with its panel (rate now, later,
// never) on a root of its own that draws over every scene, so the copy
// that survives scene changes takes its panel along and shows it on top.
#pragma once

namespace engine {
class Engine;
}
namespace menus {
class RateUs;
}

namespace scenes {

menus::RateUs& BuildRatePrompt(engine::Engine& e, bool checkRateOnStart);

// The menu's copy of the prompt, checking at every visit. It shows the
// panel of the prompt that is already alive (this copy goes at the end of
// its first frame, the panel stays); a menu started without the services
// gets a prompt of its own, which then stays for the run.
void PlaceMenuRatePrompt(engine::Engine& e);

}  // namespace scenes
