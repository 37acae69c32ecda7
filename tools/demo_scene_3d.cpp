#include "tools/demo_scene_3d.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/float_veld_controller.h"
#include "engine/animation/int_veld_controller.h"
#include "engine/animation/keyframe_controller.h"
#include "engine/foundation/ambient_light.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"

namespace demo_scene_3d {
namespace {

constexpr int kVisible = 1029;
constexpr int kFov = 1224;
constexpr int kRoll = 1229;
constexpr int kIntensity = 1130;
constexpr int kRepeat = 2;  // out-of-range: repeat the key range

struct Face {
  Vector3 normal;
  Vector3 corners[4];
};

// Flat-shaded mesh from quads (a repeated corner makes a triangle), drawn by its EffectModel.
RefPtr<TriMesh> mesh_of(const std::vector<Face>& faces) {
  const int n = static_cast<int>(faces.size());
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(4 * n));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(4 * n));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6 * n));
  for (int f = 0; f < n; ++f) {
    for (int c = 0; c < 4; ++c) {
      (*vertices)[4 * f + c] = faces[f].corners[c];
      (*normals)[4 * f + c] = faces[f].normal;
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) (*indices)[6 * f + i] = 4 * f + order[i];
  }
  RefPtr<TriMesh> mesh(new TriMesh(4 * n, vertices, normals, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 2 * n, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

Vector3 scaled(const Vector3& v, float s) {
  return Vector3(v.x * s, v.y * s, v.z * s);
}

RefPtr<TriMesh> cube(float half) {
  std::vector<Face> faces;
  const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
  for (int a = 0; a < 3; ++a) {
    const Vector3 u = axes[(a + 1) % 3];
    const Vector3 w = axes[(a + 2) % 3];
    for (float side : {1.0f, -1.0f}) {
      const Vector3 n = scaled(axes[a], side);
      // Counter-clockwise seen from outside.
      const Vector3 p = scaled(u, side);
      Face face{n, {}};
      const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int c = 0; c < 4; ++c) face.corners[c] = scaled(n + scaled(p, s[c][0]) + scaled(w, s[c][1]), half);
      faces.push_back(face);
    }
  }
  return mesh_of(faces);
}

Vector3 normalised(const Vector3& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return scaled(v, 1.0f / l);
}

Vector3 cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Eight triangles between the six points of the axes: a gem.
RefPtr<TriMesh> gem(float radius) {
  std::vector<Face> faces;
  for (float sx : {1.0f, -1.0f})
    for (float sy : {1.0f, -1.0f})
      for (float sz : {1.0f, -1.0f}) {
        Vector3 a(sx * radius, 0, 0);
        Vector3 b(0, sy * radius, 0);
        const Vector3 c(0, 0, sz * radius * 1.6f);
        if (sx * sy * sz < 0) std::swap(a, b);
        faces.push_back({normalised(cross(b - a, c - a)), {a, b, c, c}});
      }
  return mesh_of(faces);
}

RefPtr<MaterialState> material(ColorRGB diffuse, ColorRGB specular, float shininess) {
  RefPtr<MaterialState> m(new MaterialState());
  m->diffuse = diffuse;
  m->ambient = ColorRGB(diffuse.r * 0.3f, diffuse.g * 0.3f, diffuse.b * 0.3f);
  m->specular = specular;
  m->shininess = shininess;
  return m;
}

// Keys (seconds, value) of a linear or stepped track.
using Keys = std::vector<std::pair<float, float>>;

std::unique_ptr<VeldKeyList> key_list(const Keys& keys) {
  auto list = std::make_unique<VeldKeyList>(8, keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    list->SetFloat(static_cast<int>(i), ScalarVeldController::KEY_TIME, keys[i].first);
    list->SetFloat(static_cast<int>(i), ScalarVeldController::KEY_VALUE, keys[i].second);
  }
  return list;
}

void float_track(Object* target, int param_id, const Keys& keys, int key_type, bool repeat) {
  RefPtr<FloatVeldController> track = new FloatVeldController();
  track->SetHostLink(true);
  track->SetParamId(param_id);
  track->SetKeyType(key_type);
  track->SetKeys(key_list(keys));
  if (repeat) track->SetOutOfRangeType(VeldController::ORT_AFTER, kRepeat);
  track->UpdateTimeRange();
  target->AttachController(track);
}

void switch_track(Object* target, const Keys& keys) {
  RefPtr<IntVeldController> track = new IntVeldController();
  track->SetHostLink(true);
  track->SetParamId(kVisible);
  track->SetIntStyle(IntVeldController::INT_BOOL);
  track->SetKeyType(VeldController::KEY_STEP);
  track->SetKeys(key_list(keys));
  track->SetOutOfRangeType(VeldController::ORT_AFTER, kRepeat);
  track->UpdateTimeRange();
  target->AttachController(track);
}

Quaternion turn(const Vector3& axis, float radians) {
  const Vector3 a = normalised(axis);
  const float s = std::sin(radians / 2.0f);
  return Quaternion(std::cos(radians / 2.0f), a.x * s, a.y * s, a.z * s);
}

// A full turn about the axis every period seconds, in quarter steps, wrapped.
void spin(Spatial* target, const Vector3& axis, float period) {
  RefPtr<KeyframeController> keys = new KeyframeController();
  std::vector<float> times;
  std::vector<Quaternion> turns;
  for (int q = 0; q <= 4; ++q) {
    times.push_back(period * static_cast<float>(q) / 4.0f);
    turns.push_back(turn(axis, 1.5707964f * static_cast<float>(q)));
  }
  keys->SetRotateKeys(times, turns);
  keys->SetRepeatType(Controller::RT_WRAP);
  keys->SetMinTime(0.0f);
  keys->SetMaxTime(period);
  target->AttachController(keys);
}

RefPtr<CameraNode> camera(const char* name, const Vector3& at, bool orthographic, float fov) {
  RefPtr<Camera> lens = new Camera();
  lens->SetName(name);
  lens->ortographics = orthographic;
  lens->fov = fov;
  lens->target_distance = at.Length();
  lens->near_distance = 1.0f;
  lens->far_distance = 40.0f;
  lens->clip_near = 1.0f;
  lens->clip_far = 40.0f;
  RefPtr<CameraNode> node = new CameraNode(1, 1, lens.Get());
  node->SetName(name);
  node->local_translate = at;
  return node;
}

}  // namespace

RefPtr<Node> build_forge() {
  RefPtr<Node> root = new Node();
  root->SetName("Forge");

  RefPtr<LightState> lights = new LightState();
  RefPtr<DirectionalLight> key = new DirectionalLight();
  key->SetName("Key");
  key->diffuse = ColorRGB(1.0f, 0.85f, 0.6f);
  key->specular = ColorRGB(1.0f, 1.0f, 1.0f);
  key->direction = normalised(Vector3(-0.5f, -0.7f, -1.0f));
  // The kick: full strength on every beat, easing off before the next.
  float_track(key.Get(), kIntensity, {{0.0f, 1.3f}, {BEAT_SECONDS, 0.7f}}, VeldController::KEY_LINEAR, true);
  RefPtr<DirectionalLight> fill = new DirectionalLight();
  fill->SetName("Fill");
  fill->diffuse = ColorRGB(0.25f, 0.45f, 0.9f);
  fill->direction = normalised(Vector3(0.8f, 0.4f, -0.3f));
  RefPtr<AmbientLight> ambient = new AmbientLight();
  ambient->ambient = ColorRGB(0.25f, 0.25f, 0.3f);
  lights->AttachLight(key.Get());
  lights->AttachLight(fill.Get());
  lights->AttachLight(ambient.Get());
  root->SetRenderState(lights.Get());

  RefPtr<CameraNode> orbit = camera("Orbit", Vector3(0.0f, 0.0f, 10.0f), false, 50.0f);
  // The lens breathes on every beat.
  float_track(orbit->GetCamera(), kFov, {{0.0f, 44.0f}, {BEAT_SECONDS, 54.0f}}, VeldController::KEY_LINEAR, true);
  root->AttachChild(orbit);
  RefPtr<CameraNode> plan = camera("Plan", Vector3(0.0f, 0.0f, 12.0f), true, 40.0f);
  // A quarter roll every two bars.
  float_track(plan->GetCamera(), kRoll, {{0.0f, 0.0f}, {8.0f, 90.0f}}, VeldController::KEY_LINEAR, true);
  root->AttachChild(plan);

  RefPtr<TriMesh> core = cube(1.1f);
  core->SetName("Core");
  core->SetRenderState(material(ColorRGB(1.0f, 0.78f, 0.25f), ColorRGB(1, 1, 1), 24.0f).Get());
  spin(core.Get(), Vector3(1.0f, 1.0f, 0.3f), 4.0f);
  root->AttachChild(core);

  RefPtr<Node> ring = new Node();
  ring->SetName("Ring");
  spin(ring.Get(), Vector3(0.0f, 0.0f, 1.0f), 16.0f);
  root->AttachChild(ring);
  const ColorRGB colours[2] = {ColorRGB(0.25f, 0.85f, 0.9f), ColorRGB(1.0f, 0.42f, 0.35f)};
  for (int i = 0; i < 8; ++i) {
    RefPtr<TriMesh> g = gem(0.55f);
    // Tracks are exported under the name of what they animate.
    const std::string name = "Gem " + std::to_string(i + 1);
    g->SetName(name.c_str());
    const float angle = 6.2831853f * static_cast<float>(i) / 8.0f;
    g->local_translate = Vector3(2.6f * std::cos(angle), 2.6f * std::sin(angle), 0.0f);
    g->SetRenderState(material(colours[i % 2], ColorRGB(0.6f, 0.6f, 0.6f), 12.0f).Get());
    spin(g.Get(), Vector3(0.0f, 1.0f, 0.0f), 2.0f);
    // Even and odd gems blink in turn, one beat each, over two beats.
    const bool even = i % 2 == 0;
    switch_track(g.Get(), {{0.0f, even ? 1.0f : 0.0f}, {BEAT_SECONDS, even ? 0.0f : 1.0f}, {2 * BEAT_SECONDS, 0.0f}});
    ring->AttachChild(g);
  }
  return root;
}

}  // namespace demo_scene_3d
