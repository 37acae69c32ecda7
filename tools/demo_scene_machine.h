#pragma once
// The show's "Machine" scene: controllers: quaternion and Euler turns, a colour fading on the beat, a morphing mesh, a
// particle fountain, a reaching arm and a bending skin.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_machine {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;

RefPtr<Node> build_machine();

}  // namespace demo_scene_machine
