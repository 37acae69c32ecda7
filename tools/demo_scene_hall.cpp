#include "tools/demo_scene_hall.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/keyframe_controller.h"
#include "engine/foundation/ambient_light.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/image.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/effect_model.h"
#include "engine/surfaces/bezier/bezier_mesh.h"
#include "engine/surfaces/bezier/bezier_rectangle3.h"
#include "engine/surfaces/planar/gloss_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "tools/demo_scene_kit.h"

namespace demo_scene_hall {

namespace kit = demo_scene_kit;

namespace {

constexpr float kBeat = 0.5f;
constexpr float kBar = 4 * kBeat;
constexpr float kSection = 8 * kBar;
constexpr float kFloorHalf = 30.0f;
constexpr float kWallHalf = 40.0f;
constexpr float kWallZ = -6.0f;

// Everything standing on the floor is built twice: once to be seen (and
// mirrored), once invisible for the shadow pass, which draws its casters
// flattened onto the floor. The two copies move alike.
enum class Copy { SEEN, CASTER };

Quaternion look_rotation(const Vector3& from, const Vector3& to) {
  const Vector3 back = kit::normalised(from - to);
  const Vector3 right = kit::normalised(kit::cross(Vector3(0, 1, 0), back));
  const Vector3 up = kit::cross(back, right);
  return Quaternion::FromRotationMatrix(Matrix3(right.x, up.x, back.x, right.y, up.y, back.y, right.z, up.z, back.z));
}

// A box with texture coordinates in sets 0 and 1, each face mapped once.
RefPtr<TriMesh> box(const Vector3& half) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(24));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(24));
  RefPtr<SmartVector2fDataContainer> uv(new SmartVector2fDataContainer(24));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(36));
  const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
  int f = 0;
  for (int a = 0; a < 3; ++a) {
    const Vector3 u = axes[(a + 1) % 3];
    const Vector3 w = axes[(a + 2) % 3];
    for (float side : {1.0f, -1.0f}) {
      const Vector3 n = kit::scaled(axes[a], side);
      const Vector3 p = kit::scaled(u, side);
      const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int c = 0; c < 4; ++c) {
        const Vector3 corner = n + kit::scaled(p, s[c][0]) + kit::scaled(w, s[c][1]);
        (*vertices)[4 * f + c] = Vector3(corner.x * half.x, corner.y * half.y, corner.z * half.z);
        (*normals)[4 * f + c] = n;
        (*uv)[4 * f + c] = Vector2(0.5f + 0.5f * s[c][0], 0.5f + 0.5f * s[c][1]);
      }
      const int order[6] = {0, 1, 2, 0, 2, 3};
      for (int i = 0; i < 6; ++i) (*indices)[6 * f + i] = 4 * f + order[i];
      ++f;
    }
  }
  RefPtr<TriMesh> mesh(new TriMesh(24, vertices, normals, nullptr, uv, uv, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   12, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

// A horizontal square at height 0 facing up.
RefPtr<TriMesh> floor_quad(float half) {
  kit::Face face{Vector3(0, 1, 0),
                 {Vector3(-half, 0, half), Vector3(half, 0, half), Vector3(half, 0, -half), Vector3(-half, 0, -half)}};
  return kit::mesh_of({face});
}

// A sail of two bicubic patches side by side, rippled across; its inner mesh draws it.
RefPtr<BezierMesh> sail() {
  constexpr int kColumns = 7;
  constexpr int kRows = 4;
  RefPtr<SmartVector3fDataContainer> points(new SmartVector3fDataContainer(kColumns * kRows));
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const float x = -3.0f + 6.0f * static_cast<float>(col) / (kColumns - 1);
      const float y = -1.6f + 3.2f * static_cast<float>(row) / (kRows - 1);
      const float z = 0.55f * std::sin(1.45f * static_cast<float>(col) + 0.7f * static_cast<float>(row));
      (*points)[row * kColumns + col] = Vector3(x, y, z);
    }
  }
  std::vector<RefPtr<BezierPatch>> patches;
  for (int first : {0, 3}) {
    std::vector<int32_t> indices;
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < 4; ++col) indices.push_back(row * kColumns + first + col);
    patches.push_back(new BezierRectangle3(indices));
  }
  RefPtr<BezierMesh> mesh(new BezierMesh(kColumns * kRows, points, nullptr, nullptr, patches));
  mesh->SetTessellationLevel(4);
  if (TriMesh* inner = mesh->GetInnerMesh()) inner->AttachEffect(new EffectModel());
  return mesh;
}

// Drawn by the shadow pass only: the colour buffer is left as it is.
RefPtr<BlendingState> unseen() {
  RefPtr<BlendingState> blend(new BlendingState());
  blend->enabled = true;
  blend->source_function = BlendingState::FACTOR_ZERO;
  blend->destination_function = BlendingState::FACTOR_ONE;
  blend->source_alpha_function = BlendingState::FACTOR_ZERO;
  blend->destination_alpha_function = BlendingState::FACTOR_ONE;
  return blend;
}

void dress(Spatial* spatial, Copy copy, const RefPtr<MaterialState>& material) {
  if (copy == Copy::SEEN) {
    spatial->SetRenderState(material.Get());
  } else {
    spatial->SetRenderState(unseen().Get());
  }
}

// Translation keys over one period, repeated.
void path(Spatial* target, const std::vector<float>& times, const std::vector<Vector3>& points, float period) {
  RefPtr<KeyframeController> keys = new KeyframeController();
  keys->SetTranslateKeys(times, points);
  keys->SetRepeatType(Controller::RT_WRAP);
  keys->SetMinTime(0.0f);
  keys->SetMaxTime(period);
  target->AttachController(keys);
}

// Rotation keys over one period, repeated.
void turns(Spatial* target, const std::vector<float>& times, const std::vector<Quaternion>& rotations, float period) {
  RefPtr<KeyframeController> keys = new KeyframeController();
  keys->SetRotateKeys(times, rotations);
  keys->SetRepeatType(Controller::RT_WRAP);
  keys->SetMinTime(0.0f);
  keys->SetMaxTime(period);
  target->AttachController(keys);
}

struct Exhibits {
  RefPtr<Node> root;
  RefPtr<Node> sail_stand;  // what the projector lights
  std::vector<RefPtr<TriMesh>> plinths;
};

// The sail swinging over the middle, two plinths with a gem each that hops on
// the beat, and a ring of small cubes circling the sail.
Exhibits build_exhibits(Copy copy) {
  Exhibits out;
  out.root = new Node();
  out.root->SetName(copy == Copy::SEEN ? "Exhibits" : "Shadow casters");

  out.sail_stand = new Node();
  out.sail_stand->SetName(copy == Copy::SEEN ? "Sail stand" : "Sail stand shadow");
  out.root->AttachChild(out.sail_stand);
  RefPtr<BezierMesh> cloth = sail();
  cloth->SetName(copy == Copy::SEEN ? "Sail" : "Sail shadow");
  cloth->local_translate = Vector3(0.0f, 2.6f, -0.5f);
  // Swings a quarter of a turn back and forth, once every two bars.
  turns(cloth.Get(), {0.0f, kBar, 2 * kBar},
        {kit::turn(Vector3(0, 1, 0), -0.38f), kit::turn(Vector3(0, 1, 0), 0.38f), kit::turn(Vector3(0, 1, 0), -0.38f)},
        2 * kBar);
  RefPtr<CullState> both_sides(new CullState());
  both_sides->enabled = false;
  cloth->SetRenderState(both_sides.Get());
  dress(cloth.Get(), copy, kit::material(ColorRGB(0.92f, 0.9f, 0.86f), ColorRGB(0.6f, 0.6f, 0.6f), 20.0f));
  out.sail_stand->AttachChild(cloth);

  const ColorRGB gem_colours[2] = {ColorRGB(0.95f, 0.35f, 0.3f), ColorRGB(0.3f, 0.8f, 0.95f)};
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -4.4f : 4.4f;
    RefPtr<TriMesh> plinth = box(Vector3(0.75f, 0.8f, 0.75f));
    plinth->SetName(side == 0 ? "Left plinth" : "Right plinth");
    plinth->local_translate = Vector3(x, 0.78f, 1.2f);  // sunk a little: no face on the floor
    dress(plinth.Get(), copy, kit::material(ColorRGB(0.55f, 0.5f, 0.62f), ColorRGB(1, 1, 1), 40.0f));
    out.root->AttachChild(plinth);
    out.plinths.push_back(plinth);

    RefPtr<TriMesh> g = kit::gem(0.6f);
    g->SetName(side == 0 ? "Left gem" : "Right gem");
    dress(g.Get(), copy, kit::material(gem_colours[side], ColorRGB(1, 1, 1), 30.0f));
    kit::spin(g.Get(), Vector3(0, 1, 0), 2 * kBar);
    // Down on the beat, up between beats; the two hop in turn.
    const float low = 2.45f;
    const float high = 3.3f;
    const float start = side == 0 ? low : high;
    const float middle = side == 0 ? high : low;
    path(g.Get(), {0.0f, kBeat, 2 * kBeat},
         {Vector3(x, start, 1.2f), Vector3(x, middle, 1.2f), Vector3(x, start, 1.2f)}, 2 * kBeat);
    out.root->AttachChild(g);
  }

  RefPtr<Node> ring = new Node();
  ring->SetName(copy == Copy::SEEN ? "Ring" : "Ring shadow");
  ring->local_translate = Vector3(0.0f, 0.0f, -0.5f);
  kit::spin(ring.Get(), Vector3(0, 1, 0), kSection);
  out.root->AttachChild(ring);
  for (int i = 0; i < 6; ++i) {
    RefPtr<TriMesh> cube = kit::cube(0.28f);
    const std::string name = (copy == Copy::SEEN ? "Orbiter " : "Orbiter shadow ") + std::to_string(i + 1);
    cube->SetName(name.c_str());
    const float angle = 6.2831853f * static_cast<float>(i) / 6.0f;
    cube->local_translate =
        Vector3(3.6f * std::cos(angle), 0.55f + 0.25f * static_cast<float>(i % 2), 3.6f * std::sin(angle));
    kit::spin(cube.Get(), Vector3(1, 1, 0), kBar);
    dress(cube.Get(), copy, kit::material(ColorRGB(1.0f, 0.78f, 0.3f), ColorRGB(1, 1, 1), 24.0f));
    ring->AttachChild(cube);
  }
  return out;
}

// The main camera: a slow arc from the left to the right in front of the sail.
RefPtr<CameraNode> main_camera() {
  RefPtr<CameraNode> node = kit::camera("Main", Vector3(-7.0f, 2.6f, 9.5f), false, 50.0f);
  std::vector<float> times;
  std::vector<Vector3> points;
  std::vector<Quaternion> rotations;
  const Vector3 target(0.0f, 1.9f, -0.5f);
  for (int k = 0; k <= 8; ++k) {
    const float u = static_cast<float>(k) / 8.0f;
    const float angle = -0.55f + 1.1f * u;
    const float radius = 13.0f - 1.5f * std::sin(3.1415927f * u);
    const Vector3 at(radius * std::sin(angle), 2.6f + 1.1f * std::sin(3.1415927f * u),
                     -0.5f + radius * std::cos(angle));
    times.push_back(k * kBar);
    points.push_back(at);
    rotations.push_back(look_rotation(at, target));
  }
  node->local_translate = points[0];
  node->local_rotate = rotations[0];
  path(node.Get(), times, points, kSection);
  turns(node.Get(), times, rotations, kSection);
  return node;
}

// The projector high up in front, its beam sweeping over the sail and the wall.
RefPtr<CameraNode> projector_camera() {
  RefPtr<Camera> lens = new Camera();
  lens->SetName("Projector");
  // The title's picture is four times as wide as high.
  lens->SetFrustum(1.0f, 40.0f, -0.26f, 0.26f, 0.065f, -0.065f);
  lens->fov = 29.0f;
  lens->near_distance = 1.0f;
  lens->far_distance = 40.0f;
  lens->clip_near = 1.0f;
  lens->clip_far = 40.0f;
  RefPtr<CameraNode> node = new CameraNode(1, 1, lens.Get());
  node->SetName("Projector");
  const Vector3 at(1.5f, 5.5f, 9.0f);
  node->local_translate = at;
  std::vector<float> times;
  std::vector<Quaternion> rotations;
  // Aim left and right of the sail, once a bar each way.
  const Vector3 aims[3] = {Vector3(-1.6f, 2.5f, -0.5f), Vector3(1.6f, 2.1f, -0.5f), Vector3(-1.6f, 2.5f, -0.5f)};
  for (int k = 0; k < 3; ++k) {
    times.push_back(k * kBar);
    rotations.push_back(look_rotation(at, aims[k]));
  }
  node->local_rotate = rotations[0];
  turns(node.Get(), times, rotations, 2 * kBar);
  return node;
}

RefPtr<Texture> picture_texture(const char* name, const char* picture) {
  RefPtr<Texture> texture(new Texture());
  texture->SetName(name);
  texture->SetImage(new Image(picture));
  texture->filter = Texture::FM_LINEAR;
  return texture;
}

}  // namespace

RefPtr<Node> build_hall() {
  RefPtr<Node> root = new Node();
  root->SetName("Hall");

  RefPtr<LightState> lights = new LightState();
  // The sun stands high behind the sail: shadows fall towards the camera.
  RefPtr<DirectionalLight> sun = new DirectionalLight();
  sun->SetName("Sun");
  sun->diffuse = ColorRGB(1.0f, 0.88f, 0.7f);
  sun->specular = ColorRGB(1.0f, 1.0f, 1.0f);
  sun->direction = kit::normalised(Vector3(0.35f, -1.0f, 0.6f));
  // Full strength on every beat, easing off before the next.
  kit::float_track(sun.Get(), kit::PARAM_INTENSITY, {{0.0f, 1.15f}, {kBeat, 0.8f}}, VeldController::KEY_LINEAR, true);
  RefPtr<DirectionalLight> fill = new DirectionalLight();
  fill->SetName("Fill");
  fill->diffuse = ColorRGB(0.5f, 0.55f, 0.72f);
  fill->specular = ColorRGB(0.4f, 0.4f, 0.5f);
  fill->direction = kit::normalised(Vector3(-0.4f, -0.35f, -1.0f));
  RefPtr<AmbientLight> ambient = new AmbientLight();
  ambient->ambient = ColorRGB(0.22f, 0.22f, 0.28f);
  lights->AttachLight(sun.Get());
  lights->AttachLight(fill.Get());
  lights->AttachLight(ambient.Get());
  root->SetRenderState(lights.Get());
  RefPtr<ZBufferState> depth = new ZBufferState();
  depth->enabled = true;
  depth->write = true;
  depth->compare_function = ZBufferState::COMPARE_LEQUAL;  // the passes redraw surfaces in place
  root->SetRenderState(depth.Get());

  root->AttachChild(main_camera());
  RefPtr<CameraNode> projector = projector_camera();
  root->AttachChild(projector);

  // The floor: a dark polished slate that mirrors and takes the shadows.
  RefPtr<TriMesh> floor = floor_quad(kFloorHalf);
  floor->SetName("Floor");
  floor->SetRenderState(kit::material(ColorRGB(0.2f, 0.22f, 0.3f), ColorRGB(0.3f, 0.3f, 0.3f), 12.0f).Get());
  root->AttachChild(floor);
  // The same floor again, unseen, marks where the shadows may fall.
  RefPtr<TriMesh> shadow_floor = floor_quad(kFloorHalf);
  shadow_floor->SetName("Floor shadow");
  shadow_floor->SetRenderState(unseen().Get());
  root->AttachChild(shadow_floor);

  // The back wall behind the sail catches the beam where the sail does not.
  RefPtr<TriMesh> wall = kit::mesh_of({{Vector3(0, 0, 1),
                                        {Vector3(-kWallHalf, 0, kWallZ), Vector3(kWallHalf, 0, kWallZ),
                                         Vector3(kWallHalf, 12, kWallZ), Vector3(-kWallHalf, 12, kWallZ)}}});
  wall->SetName("Wall");
  wall->SetRenderState(kit::material(ColorRGB(0.2f, 0.19f, 0.24f), ColorRGB(0, 0, 0), 1.0f).Get());

  Exhibits seen = build_exhibits(Copy::SEEN);
  seen.sail_stand->AttachChild(wall);
  root->AttachChild(seen.root);
  Exhibits casters = build_exhibits(Copy::CASTER);
  root->AttachChild(casters.root);

  // The title cast on the sail and the wall, painted over them by its alpha.
  RefPtr<Texture> slide = picture_texture("Slide", PICTURE_PROJECTED);
  slide->apply = Texture::AM_DECAL;
  slide->uv_mode = Texture::CLAMP_BORDER_S_CLAMP_BORDER_T;
  RefPtr<ProjectedTexture> beam = new ProjectedTexture(seen.sail_stand, projector->GetCamera(), slide);
  beam->SetName("Beam");
  seen.root->AttachChild(beam);

  // The plinths' tiles modulate their colour; their highlights come through.
  for (const RefPtr<TriMesh>& plinth : seen.plinths) {
    const std::string tiles_name = std::string(plinth->GetName()) + " tiles";
    RefPtr<Texture> tiles = picture_texture(tiles_name.c_str(), PICTURE_GLOSS);
    tiles->apply = Texture::AM_MODULATE;
    tiles->uv_mode = Texture::WRAP_S_WRAP_T;
    RefPtr<GlossMap> gloss = new GlossMap(plinth, tiles, 1);
    const std::string name = std::string(plinth->GetName()) + " gloss";
    gloss->SetName(name.c_str());
    seen.root->AttachChild(gloss);
  }

  RefPtr<PlanarReflection> mirror = new PlanarReflection(seen.root, floor, 0.35f);
  mirror->SetName("Mirror");
  root->AttachChild(mirror);
  RefPtr<PlanarShadow> shadow = new PlanarShadow(casters.root, shadow_floor, sun);
  shadow->SetName("Shadow");
  root->AttachChild(shadow);
  return root;
}

}  // namespace demo_scene_hall
