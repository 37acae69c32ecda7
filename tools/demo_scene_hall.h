#pragma once
// The show's "Hall" scene: a floor that reflects and shadows what stands on it, bump-mapped and glossy surfaces, a
// projected texture and a curved surface.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_hall {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;
// The slide projector's own view (it casts the title onto the sail and the wall).
constexpr int CAMERA_PROJECTOR = 1;

// Pictures of the show's document the scene's textures name.
constexpr const char* PICTURE_PROJECTED = "title.png";
constexpr const char* PICTURE_GLOSS = "tiles.j2k";

RefPtr<Node> build_hall();

}  // namespace demo_scene_hall
