#pragma once
// The show's "Flight" scene, 16 seconds at dusk: a terrain page flown over from high above down into its valley, a
// planetoid whose detail follows the camera's distance, and a gate whose passage is drawn through its doorways.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_flight {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;

RefPtr<Node> build_flight();

}  // namespace demo_scene_flight
