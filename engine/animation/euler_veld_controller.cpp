/*
 * Turns three child angles into a quaternion and writes it to the target object's field. Update
 * lets the base class run the children, takes the kept angles, multiplies one rotation matrix per
 * axis in the chosen order and converts the product. Load and Save share one record order: base
 * data, ordering, then x, y, z.
 */
#include "engine/animation/euler_veld_controller.h"

#include <cmath>

#include "engine/foundation/quaternion.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord EulerVeldController::TYPE("QsgEulerVeldController", &VeldController::TYPE);

namespace {

// Axes of each ordering (0 X, 1 Y, 2 Z), in the order they are applied.
constexpr uint8_t kAxes[EulerVeldController::ORDERING_COUNT][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0},
                                                                   {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

Matrix3 RotationAbout(uint8_t axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  switch (axis) {
    case 0:
      return Matrix3(1, 0, 0, 0, c, -s, 0, s, c);
    case 1:
      return Matrix3(c, 0, s, 0, 1, 0, -s, 0, c);
    // Stands for axis 2, the only other value in the axis table.
    default:
      return Matrix3(c, -s, 0, s, c, 0, 0, 0, 1);
  }
}

}  // namespace

EulerVeldController::EulerVeldController() = default;

int EulerVeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EulerVeldController::CreateFromStream, nullptr);
}

Object* EulerVeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EulerVeldController>();
}

void EulerVeldController::Load(Stream& stream, StreamLink& link) {
  VeldController::Load(stream, link);
  stream.Read(m_ordering);
  // The ordering is reset before the load fails, so the object does not keep an index beyond the
  // table. The angles are left unread.
  if (m_ordering >= ORDERING_COUNT) {
    m_ordering = 0;
    stream.Fail();
    return;
  }
  LoadComponents(stream);
}

void EulerVeldController::Save(Stream& stream) const {
  VeldController::Save(stream);
  stream.Write(m_ordering);
  SaveComponents(stream);
}

StringTree* EulerVeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatUChar("ordering =", m_ordering));
  tree->AddChild(VeldController::BuildStringTree(true));
  return tree;
}

int EulerVeldController::GetStreamSize() const {
  // One byte for the ordering and three floats of 4 bytes, as Save writes them.
  return VeldController::GetStreamSize() + 13;
}

Matrix3 EulerVeldController::ComposeRotation(uint8_t ordering, float x, float y, float z) {
  const float angles[3] = {x, y, z};
  // GetOrdering hands out a writable reference, so the value can exceed 5 even though Load rejects
  // that.
  const uint8_t* axes = kAxes[ordering < ORDERING_COUNT ? ordering : 0];
  Matrix3 m = Matrix3::IDENTITY;
  // Each new rotation becomes the left factor, so the first axis acts first on a column vector.
  // Ordering 1 uses axes 0, 2, 1 and builds Ry * Rz * Rx. Angles are looked up by axis, not by
  // step, so its second step takes z.
  for (int i = 0; i < 3; ++i) m = Matrix3::Multiply(RotationAbout(axes[i], angles[axes[i]]), m);
  return m;
}

// The result is false on every path, even after a write, so it does not tell whether the field
// changed. The children have already run by the time a missing object or field ends the call.
bool EulerVeldController::Update(float time) {
  if (!GetHostLink() || !UpdateChildren(time)) return false;
  Object* object = GetObject();
  if (object == nullptr) return false;
  auto* field =
      static_cast<Quaternion*>(object->GetUserDataOfKind(GetParamId(), UserDataKind::OTHER, sizeof(Quaternion)));
  if (field == nullptr) return false;
  const Vector3& angles = GetResult();
  *field = Quaternion::FromRotationMatrix(ComposeRotation(m_ordering, angles.x, angles.y, angles.z));
  return false;
}
