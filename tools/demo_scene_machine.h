#pragma once
// The show's "Machine" scene: a workshop automaton on a round floor. A fountain
// bursts sparks on every beat, an arm reaches for an orb that hops every two
// beats, a skinned creature sways on the beat, and the machine's heart morphs
// and flares behind them, while the camera glides round on bar lines.

#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

namespace demo_scene_machine {

// Cameras of the scene, in the order the player lists them.
constexpr int CAMERA_MAIN = 0;
// The scene's keys sit on this beat (120 BPM); it loops every bar, its camera
// travels once over a section of 16 seconds.
constexpr float BEAT_SECONDS = 0.5f;
constexpr float SECTION_SECONDS = 16.0f;

RefPtr<Node> build_machine();

}  // namespace demo_scene_machine
