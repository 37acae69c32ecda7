#pragma once
// Builders of the "Machine" scene: smooth meshes that controllers reshape, and
// the controllers keyed on the beat (quaternion, Euler, colour and morph tracks).

#include <array>
#include <utility>
#include <vector>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/object.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vector3.h"

namespace demo_scene_kit_machine {

// Host parameter IDs of the fields animated here.
constexpr int PARAM_ROTATION = 1026;
constexpr int PARAM_DIFFUSE = 1125;   // of a light
constexpr int PARAM_EMISSIVE = 1077;  // of a material

// Ticks of the player's time base (120 BPM) at a time in seconds.
int ticks_of(float seconds);

// A smooth mesh on a grid of rows x columns vertices, the columns closing
// around (the last column joins the first); every triangle in one smoothing
// group so that controllers moving the vertices get new normals.
RefPtr<TriMesh> grid_mesh(const std::vector<Vector3>& points, int rows, int columns);
// Vertices of a closed surface of revolution about y: rows of (height, radius).
std::vector<Vector3> lathe(const std::vector<std::pair<float, float>>& profile, int columns);
// A smooth ring about the y axis.
RefPtr<TriMesh> torus(float major, float minor);
// An upright prism of the given sides between heights y0 and y1, flat-shaded, capped.
RefPtr<TriMesh> prism(int sides, float radius, float y0, float y1);
// A box of the given half extents, its centre at the given point.
RefPtr<TriMesh> box(const Vector3& centre, const Vector3& half);

RefPtr<SmartVector3fDataContainer> copy_of(const std::vector<Vector3>& points);

// Rotation keys at seconds on an eased squad track (ease in and out 0.5), held past the ends.
void quaternion_track(Spatial* target, const std::vector<std::pair<float, Quaternion>>& keys);
// Linear colour keys on the field, repeated over their range.
void color_track(Object* target, int param_id, const std::vector<std::pair<float, ColorRGB>>& keys);
// Angles about x, y and z (radians) from linear keys, repeated; each axis its own keys.
using AngleKeys = std::vector<std::pair<float, float>>;
void euler_track(Spatial* target, const std::array<AngleKeys, 3>& axes);
// Weight keys (one weight per target) at seconds, repeated over their range.
// Tangent 0 eases into and out of every key; 0.5 passes through them smoothly
// (each key's tangents weigh both neighbouring differences by half).
void morph_track(Geometry* target, const std::vector<RefPtr<SmartVector3fDataContainer>>& targets,
                 const std::vector<std::pair<float, std::vector<float>>>& keys, float tangent);

}  // namespace demo_scene_kit_machine
