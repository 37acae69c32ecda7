#pragma once
// The show's "Sparks" scene: a molten heart of metaballs in a crown of spikes, circled by a comet with a trail,
// a shell of sparkles and drifting curves, embers rising behind it, over a floor of blocks that pulses on the beat
// in front of a scrolling backdrop. One 16-second section (eight bars at 120 BPM) from scene time 0.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_sparks {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;

// Pictures of the show the scene names (files of the document): the floor follows the star, the backdrop scrolls
// the plasma.
constexpr const char* FLOOR_PICTURE = "sparkle.png";
constexpr const char* BACKDROP_PICTURE = "plasma.jpg";

RefPtr<Node> build_sparks();

}  // namespace demo_scene_sparks
