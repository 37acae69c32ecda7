/*
 * Assembles a small beat-driven scene under one root node and returns it. Light and depth states
 * go on the root so that they cover everything attached below it; the cameras, the core and the
 * ring then become its children. Motion comes from tracks and spins bound to the objects through
 * the kit helpers, with key times in seconds, so nothing here has to run per frame.
 */
#include "tools/demo_scene_3d.h"

#include <cmath>
#include <string>

#include "engine/foundation/ambient_light.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/z_buffer_state.h"
#include "tools/demo_scene_kit.h"

namespace demo_scene_3d {

namespace kit = demo_scene_kit;

RefPtr<Node> build_forge() {
  RefPtr<Node> root = new Node();
  root->SetName("Forge");

  RefPtr<LightState> lights = new LightState();
  RefPtr<DirectionalLight> key = new DirectionalLight();
  key->SetName("Key");
  key->diffuse = ColorRGB(1.0f, 0.85f, 0.6f);
  key->specular = ColorRGB(1.0f, 1.0f, 1.0f);
  key->direction = kit::normalised(Vector3(-0.5f, -0.7f, -1.0f));
  // The kick: full strength on every beat, easing off before the next.
  kit::float_track(key.Get(), kit::PARAM_INTENSITY, {{0.0f, 1.3f}, {BEAT_SECONDS, 0.7f}}, VeldController::KEY_LINEAR,
                   true);
  // Has no intensity track, so its strength holds steady while the key light falls from 1.3 to 0.7
  // within each beat.
  RefPtr<DirectionalLight> fill = new DirectionalLight();
  fill->SetName("Fill");
  fill->diffuse = ColorRGB(0.25f, 0.45f, 0.9f);
  fill->direction = kit::normalised(Vector3(0.8f, 0.4f, -0.3f));
  RefPtr<AmbientLight> ambient = new AmbientLight();
  ambient->ambient = ColorRGB(0.25f, 0.25f, 0.3f);
  lights->AttachLight(key.Get());
  lights->AttachLight(fill.Get());
  lights->AttachLight(ambient.Get());
  root->SetRenderState(lights.Get());
  // The engine's default depth state leaves the test off.
  RefPtr<ZBufferState> depth = new ZBufferState();
  depth->enabled = true;
  depth->write = true;
  depth->compare_function = ZBufferState::COMPARE_LEQUAL;
  root->SetRenderState(depth.Get());

  RefPtr<CameraNode> orbit = kit::camera("Orbit", Vector3(0.0f, 0.0f, 10.0f), false, 50.0f);
  // The lens breathes on every beat.
  kit::float_track(orbit->GetCamera(), kit::PARAM_FOV, {{0.0f, 44.0f}, {BEAT_SECONDS, 54.0f}},
                   VeldController::KEY_LINEAR, true);
  // Attached before Plan to agree with CAMERA_ORBIT = 0 and CAMERA_PLAN = 1; swapping the two
  // calls would break that order.
  root->AttachChild(orbit);
  RefPtr<CameraNode> plan = kit::camera("Plan", Vector3(0.0f, 0.0f, 12.0f), true, 40.0f);
  // A quarter roll every two bars.
  kit::float_track(plan->GetCamera(), kit::PARAM_ROLL, {{0.0f, 0.0f}, {8.0f, 90.0f}}, VeldController::KEY_LINEAR, true);
  root->AttachChild(plan);

  RefPtr<TriMesh> core = kit::cube(1.1f);
  core->SetName("Core");
  core->SetRenderState(kit::material(ColorRGB(1.0f, 0.78f, 0.25f), ColorRGB(1, 1, 1), 24.0f).Get());
  kit::spin(core.Get(), Vector3(1.0f, 1.0f, 0.3f), 4.0f);
  root->AttachChild(core);

  RefPtr<Node> ring = new Node();
  ring->SetName("Ring");
  kit::spin(ring.Get(), Vector3(0.0f, 0.0f, 1.0f), 16.0f);
  // The gems hang below this node, so its turn about z carries them round while each keeps its own
  // spin about y.
  root->AttachChild(ring);
  const ColorRGB colours[2] = {ColorRGB(0.25f, 0.85f, 0.9f), ColorRGB(1.0f, 0.42f, 0.35f)};
  for (int i = 0; i < 8; ++i) {
    RefPtr<TriMesh> g = kit::gem(0.55f);
    // Tracks are exported under the name of what they animate.
    const std::string name = "Gem " + std::to_string(i + 1);
    g->SetName(name.c_str());
    // Eight steps of 45 degrees: i = 2 gives 90 degrees, which puts the third gem at about (0,
    // 2.6, 0).
    const float angle = 6.2831853f * static_cast<float>(i) / 8.0f;
    g->local_translate = Vector3(2.6f * std::cos(angle), 2.6f * std::sin(angle), 0.0f);
    // Colour and blink use the same parity, so gems lit together share a colour: i = 0, 2, 4, 6
    // are cyan and show in the first beat.
    g->SetRenderState(kit::material(colours[i % 2], ColorRGB(0.6f, 0.6f, 0.6f), 12.0f).Get());
    kit::spin(g.Get(), Vector3(0.0f, 1.0f, 0.0f), 2.0f);
    // Even and odd gems blink in turn, one beat each, over two beats.
    const bool even = i % 2 == 0;
    kit::switch_track(g.Get(),
                      {{0.0f, even ? 1.0f : 0.0f}, {BEAT_SECONDS, even ? 0.0f : 1.0f}, {2 * BEAT_SECONDS, 0.0f}});
    ring->AttachChild(g);
  }
  return root;
}

}  // namespace demo_scene_3d
