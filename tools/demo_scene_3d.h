#pragma once
// The show's engine scene: a turning core inside a ring of gems that blink on
// the beat, lit by two lights whose strength pulses with the kick, seen by a
// perspective camera ("Orbit", its lens breathing on every beat) and an
// orthographic one ("Plan", rolling slowly). Its Veld controllers carry keys in
// scene seconds on the 120 BPM grid.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_3d {

// Seconds of one beat of the show's grid.
constexpr float BEAT_SECONDS = 0.5f;
// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_ORBIT = 0;
constexpr int CAMERA_PLAN = 1;

RefPtr<Node> build_forge();

}  // namespace demo_scene_3d
