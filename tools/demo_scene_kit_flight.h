#pragma once
// Builders of the "Flight" scene: a valley height field, a continuous-LOD
// planetoid, faces from an origin and two edges, glowing and lit materials,
// and a camera that flies through keyed positions while looking at keyed
// points.

#include <cstdint>
#include <vector>

#include "engine/foundation/camera_node.h"
#include "engine/foundation/color_rgb.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/vector3.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "tools/demo_scene_kit.h"

namespace demo_scene_kit_flight {

// Height in world units of the valley landscape at (x, y); the valley runs
// along x, its floor meanders about valley_y(x).
float valley_y(float x);
float landscape_height(float x, float y);
// Samples of the landscape for a terrain page, scaled by 1000 per unit.
std::vector<uint16_t> landscape_samples(int size, float origin_x, float origin_y, float spacing);

// Quad with corners p, p + u, p + u + v, p + v, counter-clockwise seen from the side u x v points to.
demo_scene_kit::Face face(const Vector3& p, const Vector3& u, const Vector3& v);

// A material that shows its colour whatever the light.
RefPtr<MaterialState> glow(ColorRGB colour);
// A lit material; shininess 0..1.
RefPtr<MaterialState> lit(ColorRGB diffuse, ColorRGB specular, float shininess);

// A bumpy sphere of 20 x 4^subdivisions triangles with smooth normals, as a
// continuous-LOD mesh (with an EffectModel).
RefPtr<ClodMesh> planetoid(int subdivisions, float radius, unsigned seed);

struct Key {
  float time;
  Vector3 value;
};
// A free camera with a frustum of that vertical field of view (4:3).
RefPtr<CameraNode> flight_camera(const char* name, float fov, float near_value, float far_value);
// Keys the node through the positions, facing the look points (z up); both
// tracks are smooth curves through their keys, sampled every step seconds.
void fly(Spatial* node, const std::vector<Key>& positions, const std::vector<Key>& look_at, float step);
// Moves the node along the same smooth curve through the positions, without turning it.
void follow(Spatial* node, const std::vector<Key>& positions, float step);

}  // namespace demo_scene_kit_flight
