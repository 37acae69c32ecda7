/*
 * Turns short descriptions into engine objects for the show's scenes. Shapes are listed as quads
 * with one normal each, and a single builder makes drawable meshes from them. Keys are packed into
 * a controller, which is then attached to the object it drives. Nothing is kept between calls, so
 * the builders can be used in any order.
 */
#include "tools/demo_scene_kit.h"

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

namespace demo_scene_kit {

// Vertices are not shared between faces, even where these touch, because each one carries its own
// face's normal for the flat look.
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
    // When corner 3 repeats corner 2, the second triangle has no area, which is how a quad stands
    // for a triangle.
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
    // In this cyclic order u cross w points along +axis. Flipping u with the side turns that
    // outward: for -x, (0, -1, 0) cross (0, 0, 1) is (-1, 0, 0).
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

// The length is the divisor, so v must not be zero.
Vector3 normalised(const Vector3& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return scaled(v, 1.0f / l);
}

Vector3 cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

RefPtr<TriMesh> gem(float radius) {
  std::vector<Face> faces;
  for (float sx : {1.0f, -1.0f})
    for (float sy : {1.0f, -1.0f})
      for (float sz : {1.0f, -1.0f}) {
        Vector3 a(sx * radius, 0, 0);
        Vector3 b(0, sy * radius, 0);
        const Vector3 c(0, 0, sz * radius * 1.6f);
        // Each minus sign mirrors the octant and reverses the winding. With one or three of them a
        // and b change places, so the normal still points outward.
        if (sx * sy * sz < 0) std::swap(a, b);
        faces.push_back({normalised(cross(b - a, c - a)), {a, b, c, c}});
      }
  return mesh_of(faces);
}

RefPtr<MaterialState> material(ColorRGB diffuse, ColorRGB specular, float exponent) {
  RefPtr<MaterialState> m(new MaterialState());
  m->diffuse = diffuse;
  m->ambient = ColorRGB(diffuse.r * 0.3f, diffuse.g * 0.3f, diffuse.b * 0.3f);
  m->specular = specular;
  // An exponent of 32 is kept as 0.25.
  m->shininess = exponent / 128.0f;
  return m;
}

// Pairs are stored in the order given; nothing here sorts them by time.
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
  if (repeat) track->SetOutOfRangeType(VeldController::ORT_AFTER, ORT_REPEAT);
  // Comes after SetKeys, since the range depends on the keys.
  track->UpdateTimeRange();
  target->AttachController(track);
}

void switch_track(Object* target, const Keys& keys) {
  RefPtr<IntVeldController> track = new IntVeldController();
  track->SetHostLink(true);
  track->SetParamId(PARAM_VISIBLE);
  track->SetIntStyle(IntVeldController::INT_BOOL);
  // Stepped keys hold their value until the next key, so the target never gets a value between
  // shown and hidden.
  track->SetKeyType(VeldController::KEY_STEP);
  track->SetKeys(key_list(keys));
  track->SetOutOfRangeType(VeldController::ORT_AFTER, ORT_REPEAT);
  track->UpdateTimeRange();
  target->AttachController(track);
}

// A quaternion holds half the angle, w first: half a turn gives w = 0 and the unit axis. The axis
// may have any length but zero.
Quaternion turn(const Vector3& axis, float radians) {
  const Vector3 a = normalised(axis);
  const float s = std::sin(radians / 2.0f);
  return Quaternion(std::cos(radians / 2.0f), a.x * s, a.y * s, a.z * s);
}

void spin(Spatial* target, const Vector3& axis, float period) {
  RefPtr<KeyframeController> keys = new KeyframeController();
  std::vector<float> times;
  std::vector<Quaternion> turns;
  // A whole turn ends in the orientation it began with, so two keys alone would show no motion.
  // Quarter steps settle the direction, and the fifth key matches the first, so the wrap shows no
  // jump. A period of 2 puts keys at 0, 0.5, 1, 1.5 and 2.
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
  // The distance from the camera to the origin. No rotation is set here, so a caller that wants
  // another aim must turn the node.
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

}  // namespace demo_scene_kit
