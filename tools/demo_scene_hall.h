#pragma once
// The show's "Hall" scene: a floor that reflects and shadows what stands on it, bump-mapped and glossy surfaces, a
// projected texture and a curved surface.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_hall {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;

RefPtr<Node> build_hall();

}  // namespace demo_scene_hall
