#include "tools/demo_scene_hall.h"

#include "engine/foundation/ambient_light.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/tri_mesh.h"
#include "tools/demo_scene_kit.h"

namespace demo_scene_hall {

namespace kit = demo_scene_kit;

RefPtr<Node> build_hall() {
  RefPtr<Node> root = new Node();
  root->SetName("Hall");
  RefPtr<LightState> lights = new LightState();
  RefPtr<DirectionalLight> sun = new DirectionalLight();
  sun->diffuse = ColorRGB(1.0f, 0.9f, 0.8f);
  sun->direction = kit::normalised(Vector3(-0.4f, -0.6f, -1.0f));
  RefPtr<AmbientLight> ambient = new AmbientLight();
  ambient->ambient = ColorRGB(0.3f, 0.3f, 0.35f);
  lights->AttachLight(sun.Get());
  lights->AttachLight(ambient.Get());
  root->SetRenderState(lights.Get());
  root->AttachChild(kit::camera("Main", Vector3(0.0f, 0.0f, 10.0f), false, 50.0f));
  RefPtr<TriMesh> block = kit::cube(1.5f);
  block->SetRenderState(kit::material(ColorRGB(0.8f, 0.8f, 0.9f), ColorRGB(1, 1, 1), 16.0f).Get());
  kit::spin(block.Get(), Vector3(0.3f, 1.0f, 0.2f), 8.0f);
  root->AttachChild(block);
  return root;
}

}  // namespace demo_scene_hall
