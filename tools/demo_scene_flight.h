#pragma once
// The show's "Flight" scene: a terrain page flown over, a mesh whose detail follows the camera, and rooms seen through
// portals.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_flight {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;

RefPtr<Node> build_flight();

}  // namespace demo_scene_flight
