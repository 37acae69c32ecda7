/*
 * Generates triangle meshes for a scene's props and attaches keyed animation controllers to scene
 * objects. Curved shapes start as a height and radius profile that is swept into rows of points,
 * joined into triangles and wrapped in a mesh with an effect model, while flat-sided shapes go
 * through the shared kit's face and cube helpers. Each track builder follows one path: create a
 * controller, fill its keys, set its time range, attach it to the target. Quaternion and morph
 * keys are stored in ticks, yet their controllers' ranges, like the colour keys, stay in seconds.
 */
#include "tools/demo_scene_kit_machine.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/document/time_base.h"
#include "engine/animation/color_rgb_veld_controller.h"
#include "engine/animation/euler_veld_controller.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/animation/morph_key_track.h"
#include "engine/animation/morph_veld_controller.h"
#include "engine/animation/quaternion_key_track.h"
#include "engine/animation/quaternion_veld_controller.h"
#include "engine/animation/scalar_veld_controller.h"
#include "engine/animation/veld_key_list.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/render/effect_model.h"
#include "tools/demo_scene_kit.h"

namespace demo_scene_kit_machine {

namespace kit = demo_scene_kit;

namespace {

constexpr float kTau = 6.2831853f;
// Out-of-range type that repeats the key range.
constexpr int kRepeat = 2;

// Takes three indices per triangle from order. With smooth set, every triangle gets smoothing
// group 1; otherwise the group container stays null.
RefPtr<TriMesh> indexed_mesh(RefPtr<SmartVector3fDataContainer> vertices, RefPtr<SmartVector3fDataContainer> normals,
                             const std::vector<int>& order, bool smooth) {
  const int triangles = static_cast<int>(order.size()) / 3;
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(static_cast<int>(order.size())));
  for (std::size_t i = 0; i < order.size(); ++i) (*indices)[static_cast<int>(i)] = order[i];
  RefPtr<SmartIntDataContainer> groups;
  if (smooth) {
    groups = new SmartIntDataContainer(triangles);
    for (int t = 0; t < triangles; ++t) (*groups)[t] = 1;
  }
  RefPtr<TriMesh> mesh(new TriMesh(vertices->GetQuantity(), vertices, normals, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, triangles, indices, groups));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

}  // namespace

// The time is passed as a count of 1/65536 second steps together with that rate, and the cast
// drops any fraction of a tick.
int ticks_of(float seconds) {
  static const TimeBaseC time_base(120, 4, 2);
  return static_cast<int>(time_base.convert_to_ticks(static_cast<double>(seconds) * 65536.0, 65536.0));
}

// Each call fills a new container, so a mesh built from a point list and a morph target built from
// the same list do not share storage, and moving the mesh's vertices leaves the target intact.
RefPtr<SmartVector3fDataContainer> copy_of(const std::vector<Vector3>& points) {
  RefPtr<SmartVector3fDataContainer> c(new SmartVector3fDataContainer(static_cast<int>(points.size())));
  c->GetVector() = points;
  return c;
}

// Points must be stored row by row, rows * columns of them, which is the order lathe produces. The
// result has 2 * (rows - 1) * columns triangles: the torus, with 9 rows of 40, gets 640.
RefPtr<TriMesh> grid_mesh(const std::vector<Vector3>& points, int rows, int columns) {
  std::vector<int> order;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int a = r * columns + c;
      // The modulo closes the ring: with 40 columns, column 39 joins column 0 of the same row.
      const int b = r * columns + (c + 1) % columns;
      const int d = a + columns;
      const int e = b + columns;
      // Both triangles share the diagonal a to e and wind the same way, so reordering one of them
      // would turn its face.
      for (int i : {a, b, e, a, e, d}) order.push_back(i);
    }
  }
  return indexed_mesh(copy_of(points), nullptr, order, true);
}

std::vector<Vector3> lathe(const std::vector<std::pair<float, float>>& profile, int columns) {
  std::vector<Vector3> points;
  for (const auto& row : profile) {
    for (int c = 0; c < columns; ++c) {
      // Counter-clockwise seen from above, so that faces point outwards.
      const float a = -kTau * static_cast<float>(c) / static_cast<float>(columns);
      points.emplace_back(row.second * std::cos(a), row.first, row.second * std::sin(a));
    }
  }
  return points;
}

// The profile starts at height 0 and radius major - minor, reaches height minor at row 2, and
// radius major + minor at row 4. For 1.45 and 0.06 the radius runs from 1.39 to 1.51.
RefPtr<TriMesh> torus(float major, float minor) {
  constexpr int kColumns = 40;
  constexpr int kRows = 9;
  std::vector<std::pair<float, float>> profile;
  for (int r = 0; r < kRows; ++r) {
    // Round the tube from the inside edge over the top and back (the last row closes it).
    const float b = kTau * static_cast<float>(r) / static_cast<float>(kRows - 1);
    profile.push_back({minor * std::sin(b), major - minor * std::cos(b)});
  }
  return grid_mesh(lathe(profile, kColumns), kRows, kColumns);
}

RefPtr<TriMesh> prism(int sides, float radius, float y0, float y1) {
  std::vector<kit::Face> faces;
  for (int s = 0; s < sides; ++s) {
    const float a0 = kTau * static_cast<float>(s) / static_cast<float>(sides);
    const float a1 = kTau * static_cast<float>(s + 1) / static_cast<float>(sides);
    const Vector3 p0(radius * std::cos(a0), 0.0f, -radius * std::sin(a0));
    const Vector3 p1(radius * std::cos(a1), 0.0f, -radius * std::sin(a1));
    const float am = 0.5f * (a0 + a1);
    // The wall's normal points along the middle of its wedge, so with 8 sides the first one faces
    // 22.5 degrees.
    const Vector3 out(std::cos(am), 0.0f, -std::sin(am));
    const Vector3 lo(0.0f, y0, 0.0f);
    const Vector3 hi(0.0f, y1, 0.0f);
    faces.push_back({out, {p0 + lo, p1 + lo, p1 + hi, p0 + hi}});
    // Caps are triangles from the axis to the wall's edge; the last corner is repeated because a
    // face takes four.
    faces.push_back({Vector3(0, 1, 0), {hi, p0 + hi, p1 + hi, p1 + hi}});
    faces.push_back({Vector3(0, -1, 0), {lo, p1 + lo, p0 + lo, p0 + lo}});
  }
  return kit::mesh_of(faces);
}

RefPtr<TriMesh> box(const Vector3& centre, const Vector3& half) {
  RefPtr<TriMesh> mesh = kit::cube(1.0f);
  for (Vector3& p : mesh->GetVertices()->GetVector()) {
    p = Vector3(centre.x + p.x * half.x, centre.y + p.y * half.y, centre.z + p.z * half.z);
  }
  // The vertices were moved in place, so the bound has to be computed again from the new
  // positions.
  mesh->ComputeModelBound();
  return mesh;
}

// Keys must not be empty and should be in time order: the track sorts its own copies, but the
// range is read from the first and last entries as given.
void quaternion_track(Spatial* target, const std::vector<std::pair<float, Quaternion>>& keys) {
  RefPtr<QuaternionVeldController> c = new QuaternionVeldController();
  c->SetHostLink(true);
  c->SetParamId(PARAM_ROTATION);
  c->SetKeyType(VeldController::KEY_TCB);
  auto track = std::make_unique<QuaternionKeyTrack>();
  for (const auto& k : keys) {
    QuaternionKey* key = track->AddKey();
    key->SetTime(ticks_of(k.first));
    key->SetValue(k.second);
    key->SetEaseIn(0.5f);
    key->SetEaseOut(0.5f);
  }
  track->SortKeys();
  track->Prepare();
  c->SetKeyTrack(std::move(track));
  c->SetMinTime(keys.front().first);
  c->SetMaxTime(keys.back().first);
  target->AttachController(c);
}

void color_track(Object* target, int param_id, const std::vector<std::pair<float, ColorRGB>>& keys) {
  RefPtr<ColorRGBVeldController> c = new ColorRGBVeldController();
  c->SetHostLink(true);
  c->SetParamId(param_id);
  c->SetKeyType(VeldController::KEY_LINEAR);
  auto list =
      std::make_unique<VeldKeyList>(static_cast<std::size_t>(c->GetKeySize(VeldController::KEY_LINEAR)), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int k = static_cast<int>(i);
    // Every key is five consecutive floats at byte offsets 0 to 16, starting with the time in
    // seconds; the last is fixed at 1.
    list->SetFloat(k, 0, keys[i].first);
    list->SetFloat(k, 4, keys[i].second.r);
    list->SetFloat(k, 8, keys[i].second.g);
    list->SetFloat(k, 12, keys[i].second.b);
    list->SetFloat(k, 16, 1.0f);
  }
  c->SetKeys(std::move(list));
  c->SetOutOfRangeType(VeldController::ORT_AFTER, kRepeat);
  c->UpdateTimeRange();
  target->AttachController(c);
}

void euler_track(Spatial* target, const std::array<AngleKeys, 3>& axes) {
  RefPtr<EulerVeldController> euler = new EulerVeldController();
  euler->SetHostLink(true);
  euler->SetParamId(PARAM_ROTATION);
  target->AttachController(euler);
  for (int a = 0; a < 3; ++a) {
    // An axis without keys gets no child controller. The others repeat over their own ranges, so a
    // two-beat sway can run beside a four-beat nod.
    if (axes[static_cast<std::size_t>(a)].empty()) continue;
    RefPtr<FloatVeldController> child = new FloatVeldController();
    child->SetHostLink(true);
    child->SetParamId(CompositeVeldController::KEY_X + a);
    child->SetKeyType(VeldController::KEY_LINEAR);
    child->SetKeys(kit::key_list(axes[static_cast<std::size_t>(a)]));
    child->SetOutOfRangeType(VeldController::ORT_AFTER, kRepeat);
    child->UpdateTimeRange();
    euler->GetChildren()[static_cast<std::size_t>(a)] = child.Get();
    euler->AttachController(child);
  }
  // Comes last, once each child has its keys and its own range.
  euler->UpdateTimeRange();
}

// Keys must not be empty, and each weight list follows the order of targets. As the track repeats,
// a loop without a jump needs equal first and last weights.
void morph_track(Geometry* target, const std::vector<RefPtr<SmartVector3fDataContainer>>& targets,
                 const std::vector<std::pair<float, std::vector<float>>>& keys, float tangent) {
  RefPtr<MorphVeldController> c = new MorphVeldController();
  c->SetHostLink(true);
  c->SetKeyType(VeldController::KEY_TCB);
  for (const RefPtr<SmartVector3fDataContainer>& t : targets) c->GetTargets().push_back(t);
  auto track = std::make_unique<MorphKeyTrack>();
  // Set before any key is added, because the unchecked cast below relies on AddKey making weight
  // keys.
  track->SetFlags(MorphKeyTrack::FLAG_WEIGHTS);
  for (const auto& k : keys) {
    auto* key = static_cast<MorphWeightKey*>(track->AddKey());
    key->SetTime(ticks_of(k.first));
    for (int position = 4; position <= 7; ++position) key->SetShape(position, tangent);
    key->GetWeights() = k.second;
  }
  track->SortKeys();
  c->SetKeyTrack(std::move(track));
  c->SetOutOfRangeType(VeldController::ORT_AFTER, kRepeat);
  c->SetMinTime(keys.front().first);
  c->SetMaxTime(keys.back().first);
  target->AttachController(c);
}

}  // namespace demo_scene_kit_machine
