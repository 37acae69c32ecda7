#pragma once
// Small builders shared by the show's engine scenes: flat-shaded meshes, materials,
// Veld tracks on host parameters, keyframed spins and cameras.

#include <memory>
#include <utility>
#include <vector>

#include "engine/animation/veld_controller.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/color_rgb.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vector3.h"

namespace demo_scene_kit {

// Host parameter IDs the show's tracks drive.
constexpr int PARAM_VISIBLE = 1029;
constexpr int PARAM_FOV = 1224;
constexpr int PARAM_ROLL = 1229;
constexpr int PARAM_INTENSITY = 1130;
// Out-of-range type that repeats the key range.
constexpr int ORT_REPEAT = 2;

struct Face {
  Vector3 normal;
  Vector3 corners[4];
};

// Flat-shaded mesh from quads (a repeated corner makes a triangle), drawn by its EffectModel.
RefPtr<TriMesh> mesh_of(const std::vector<Face>& faces);
RefPtr<TriMesh> cube(float half);
// Eight triangles between the six points of the axes: a gem.
RefPtr<TriMesh> gem(float radius);

Vector3 scaled(const Vector3& v, float s);
Vector3 normalised(const Vector3& v);
Vector3 cross(const Vector3& a, const Vector3& b);
Quaternion turn(const Vector3& axis, float radians);

// The exponent is OpenGL's specular exponent, 0 to 128; the state keeps it as 0 to 1.
RefPtr<MaterialState> material(ColorRGB diffuse, ColorRGB specular, float exponent);

// Keys (seconds, value) of a linear or stepped track.
using Keys = std::vector<std::pair<float, float>>;
std::unique_ptr<VeldKeyList> key_list(const Keys& keys);
void float_track(Object* target, int param_id, const Keys& keys, int key_type, bool repeat);
// Shows and hides the target on stepped keys, repeated.
void switch_track(Object* target, const Keys& keys);
// A full turn about the axis every period seconds, in quarter steps, wrapped.
void spin(Spatial* target, const Vector3& axis, float period);

RefPtr<CameraNode> camera(const char* name, const Vector3& at, bool orthographic, float fov);

}  // namespace demo_scene_kit
