// The classes built into the program, registered before the player's own.
#pragma once

class PlayerC;

namespace shell {

void register_builtin_classes(PlayerC& player);

}  // namespace shell
