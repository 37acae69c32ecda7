#pragma once
// The show's "Sparks" scene: procedural effects: billboard sparkles, a trail, a stream of flares, metaballs, spikes, a
// displacement grid, a scrolling texture and a curve field.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_sparks {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;

RefPtr<Node> build_sparks();

}  // namespace demo_scene_sparks
