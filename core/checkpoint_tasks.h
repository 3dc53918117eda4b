// What a checkpoint asks of the player, and the kinds of cargo: shared by
// the level files that name them and the gameplay that carries them out.
#pragma once

namespace core {

enum class TaskType { Pickup = 0, Drop = 1 };
enum class PickupType { Wood = 0, Pipes = 1, Barrels = 2, Rocks = 3, Haystacks = 4 };

}  // namespace core
