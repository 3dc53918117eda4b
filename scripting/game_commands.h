// The game's script commands: moving the truck (drive-to, roll,
// hit-animal), the level (ground-obstacle, fuel, checkpoint-done,
// autopilot), the ads and the promotion (ad, promo), and what the game
// asked of the platform (clock, sound, opened). They sit above gameplay
// and register in the headless script driver's table. Depends on
// runtime/headless/script_table.h, gameplay/, vehicle/, ads/ and promo/.
#pragma once

namespace runtime {
class ScriptTable;
}

namespace scripting {

inline constexpr double kAutopilotLimit = 1800.0;  // game seconds `autopilot` drives at most

void AddGameCommands(runtime::ScriptTable& table);

}  // namespace scripting
