/*
 * Moves one node of a chain along or about its parent's axes to bring effectors closer to their
 * targets. Each step computes the best move from all complete goals, damps it, clamps it to the
 * limits, and predicts the resulting error without touching the node. The local transform is
 * written only if that error beats the caller's best. World transforms are not updated by a step,
 * so the caller must refresh this joint and those after it before trying another.
 */
#include "engine/animation/ik_joint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/animation/ik_goal.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/node.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord IKJoint::TYPE("QsgIKJoint", &Object::TYPE);

namespace {

const Vector3 kUnitAxes[3] = {Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z};

// The quaternion scaled to unit length (unchanged when it has none). The matrix
// to quaternion conversion keeps, and near some angles amplifies, any drift
// from unit length, which repeated steps would turn into a stretched joint.
Quaternion Unit(const Quaternion& q) {
  const float norm = std::sqrt(q.Dot(q));
  // The negated test also catches a NaN norm, which a plain comparison with zero would let through
  // to the division.
  if (!(norm > 0.0f)) return q;
  return Quaternion(q.w / norm, q.x / norm, q.y / norm, q.z / norm);
}

float Clamp(float v, float low, float high) {
  if (v <= low) return low;
  if (v >= high) return high;
  return v;
}

std::string AllowLine(const char* label, const bool allow[3]) {
  std::string line = std::string(label) + " ( ";
  for (int k = 0; k < 3; ++k) line += allow[k] ? "true " : "false ";
  return line + ")";
}

void ReadFlags(Stream& stream, bool flags[3]) {
  for (int k = 0; k < 3; ++k) {
    // Each flag is one byte in the stream, and any nonzero value reads as true.
    uint8_t b = 0;
    stream.Read(b);
    flags[k] = b != 0;
  }
}

void WriteFlags(Stream& stream, const bool flags[3]) {
  for (int k = 0; k < 3; ++k) stream.Write(static_cast<uint8_t>(flags[k] ? 1 : 0));
}

}  // namespace

// The default limits leave translation unbounded and allow rotation from -PI to PI, but no axis
// moves until its allow flag is set.
IKJoint::IKJoint(Spatial* object)
    : min_trn(-FLT_MAX, -FLT_MAX, -FLT_MAX),
      max_trn(FLT_MAX, FLT_MAX, FLT_MAX),
      min_rot(-PI, -PI, -PI),
      max_rot(PI, PI, PI),
      m_object(object) {}

IKJoint::~IKJoint() = default;

int IKJoint::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &IKJoint::CreateFromStream, nullptr);
}

Object* IKJoint::CreateFromStream(Stream& stream) {
  return stream.LoadNew<IKJoint>();
}

void IKJoint::SetTranslationLimits(int axis, float min_value, float max_value) {
  if (axis < 0 || axis > 2) return;
  min_trn[axis] = min_value;
  max_trn[axis] = max_value;
}

void IKJoint::SetRotationLimits(int axis, float min_value, float max_value) {
  if (axis < 0 || axis > 2) return;
  min_rot[axis] = min_value;
  max_rot[axis] = max_value;
}

Vector3 IKJoint::GetAxis(int k) const {
  const Spatial* parent = m_object != nullptr ? m_object->GetParent() : nullptr;
  if (parent == nullptr) return kUnitAxes[k];
  const Matrix3& r = parent->world_rotate;
  // Column k of the parent's world rotation is its local axis k seen in world space. Without a
  // parent, local and world axes coincide.
  return Vector3(r(0, k), r(1, k), r(2, k));
}

// Reads the parent's world values as they stand, so parents must be updated before children.
void IKJoint::UpdateWorld(bool with_scale) {
  if (m_object == nullptr) return;
  Spatial& node = *m_object;
  const Matrix3 local = Quaternion::ToRotationMatrix(node.local_rotate);
  // World scale is a single number, so the largest local component stands for all three: (1, 2,
  // 0.5) gives 2.
  const float s = std::max(node.local_scale.x, std::max(node.local_scale.y, node.local_scale.z));
  if (const Spatial* parent = node.GetParent()) {
    if (with_scale) node.world_scale = s * parent->world_scale;
    node.world_rotate = Matrix3::Multiply(parent->world_rotate, local);
    // The local offset is rotated and scaled by the parent before its position is added.
    node.world_translate = parent->world_translate +
                           parent->world_scale * Matrix3::MultiplyVector(parent->world_rotate, node.local_translate);
  } else {
    if (with_scale) node.world_scale = s;
    node.world_rotate = local;
    node.world_translate = node.local_translate;
  }
}

void IKJoint::UpdateWorldSRT() {
  UpdateWorld(true);
}

void IKJoint::UpdateWorldRT() {
  UpdateWorld(false);
}

// The proposed slide is the weighted mean of the goals' gaps measured along the axis. Gaps of 4
// and 0 with weights 1 and 3 give (4 + 0) / 4 = 1.
bool IKJoint::UpdateLocalT(int k, const Goals& goals, float& best) {
  if (m_object == nullptr) return false;
  const Vector3 u = GetAxis(k);
  float num = 0.0f;
  float den = 0.0f;
  for (const RefPtr<IKGoal>& g : goals) {
    if (!g || !g->IsComplete()) continue;
    num += g->GetWeight() * (g->GetTargetPosition() - g->GetEffectorPosition()).Dot(u);
    den += g->GetWeight();
  }
  // With no complete goal, or weights that cancel out, the mean has no usable divisor.
  if (std::fabs(den) <= FLT_EPSILON) return false;
  float d = num / den;
  if (damp_trn[k] < 1.0f) d *= damp_trn[k];
  const float c = m_object->local_translate[k];
  const float v = Clamp(c + d, min_trn[k], max_trn[k]);
  // The move is reduced to what the limits allow, so the error below is for the real step: from 2,
  // a move of 5 with a maximum of 4 becomes 2.
  d = v - c;
  float err = 0.0f;
  for (const RefPtr<IKGoal>& g : goals) {
    if (!g || !g->IsComplete()) continue;
    // Every effector is assumed to shift rigidly with the joint.
    err += (g->GetTargetPosition() - (g->GetEffectorPosition() + d * u)).SquaredLength();
  }
  // Equal error is refused, which lets a sweep without progress end the solve; a NaN error is
  // refused too.
  if (!(err < best)) return false;
  best = err;
  m_object->local_translate[k] = v;
  return true;
}

// Finds the turn about the axis that brings the weighted effector offsets closest to the target
// offsets, both taken from the joint's position. For each goal, v is the direction the effector
// moves when turning, and w is the negated part of its offset perpendicular to the axis. With axis
// Z, effector offset (1, 0, 0) and target offset (0, 1, 0), x is 0 and y is 1, so the angle is PI
// / 2.
bool IKJoint::UpdateLocalR(int k, const Goals& goals, float& best) {
  if (m_object == nullptr) return false;
  const Vector3 u = GetAxis(k);
  const Vector3 j = m_object->world_translate;
  float x = 0.0f;
  float y = 0.0f;
  for (const RefPtr<IKGoal>& g : goals) {
    if (!g || !g->IsComplete()) continue;
    const Vector3 a = g->GetEffectorPosition() - j;
    const Vector3 b = g->GetTargetPosition() - j;
    const Vector3 v = u.Cross(a);
    const Vector3 w = u.Cross(v);
    x -= g->GetWeight() * b.Dot(w);
    y += g->GetWeight() * b.Dot(v);
  }
  // No angle is better than another when, for instance, every effector lies on the axis.
  if (x * x + y * y <= FLT_EPSILON) return false;
  float angle = std::atan2(y, x);
  if (damp_rot[k] < 1.0f) angle *= damp_rot[k];

  const Matrix3 local = Quaternion::ToRotationMatrix(m_object->local_rotate);
  float euler[3];
  Matrix3::ToEulerZYX(local, euler[2], euler[1], euler[0]);
  const float c = euler[k];
  // Limits apply to the resulting Euler angle, not to the turn: at 1.0 with a maximum of 1.5, a
  // turn of 1.0 is cut to 0.5.
  angle = Clamp(c + angle, min_rot[k], max_rot[k]) - c;

  const Matrix3 turn = Matrix3::FromAxisAngle(u, angle);
  float err = 0.0f;
  for (const RefPtr<IKGoal>& g : goals) {
    if (!g || !g->IsComplete()) continue;
    // The effector swings about the joint's position, which itself stays fixed.
    const Vector3 moved = j + Matrix3::MultiplyVector(turn, g->GetEffectorPosition() - j);
    err += (g->GetTargetPosition() - moved).SquaredLength();
  }
  if (!(err < best)) return false;
  best = err;
  // The world turn about the parent-frame axis k is the same turn about local
  // axis k applied before the node's own rotation.
  const Matrix3 local_turn = Matrix3::FromAxisAngle(kUnitAxes[k], angle);
  m_object->local_rotate = Unit(Quaternion::FromRotationMatrix(Matrix3::Multiply(local_turn, local)));
  return true;
}

void IKJoint::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  // The fields are read in exactly the order Save writes them; nothing in the stream marks where
  // one ends.
  ReadFlags(stream, allow_trn);
  stream.Read(min_trn);
  stream.Read(max_trn);
  stream.Read(damp_trn);
  ReadFlags(stream, allow_rot);
  stream.Read(min_rot);
  stream.Read(max_rot);
  stream.Read(damp_rot);
  stream.ReadLink(link);
}

void IKJoint::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  m_object = stream.ResolveLink<Spatial>(link);
}

bool IKJoint::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  if (m_object != nullptr) m_object->Register(stream);
  return true;
}

void IKJoint::Save(Stream& stream) const {
  Object::Save(stream);
  WriteFlags(stream, allow_trn);
  stream.Write(min_trn);
  stream.Write(max_trn);
  stream.Write(damp_trn);
  WriteFlags(stream, allow_rot);
  stream.Write(min_rot);
  stream.Write(max_rot);
  stream.Write(damp_rot);
  stream.WriteLink(m_object);
}

StringTree* IKJoint::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(AllowLine("allow trn =", allow_trn));
  tree->AddString(FormatVector3("min trn =", min_trn));
  tree->AddString(FormatVector3("max trn =", max_trn));
  tree->AddString(FormatVector3("damp trn =", damp_trn));
  tree->AddString(AllowLine("allow rot =", allow_rot));
  tree->AddString(FormatVector3("min rot =", min_rot));
  tree->AddString(FormatVector3("max rot =", max_rot));
  tree->AddString(FormatVector3("damp rot =", damp_rot));
  tree->AddChild(Object::BuildStringTree(true));
  return tree;
}

int IKJoint::GetMemorySize() const {
  return Object::GetMemorySize() + 86;
}

int IKJoint::GetStreamSize() const {
  // The 82 bytes are two sets of 3 flag bytes and three 12-byte vectors, plus a 4-byte address.
  return Object::GetStreamSize() + STREAM_SIZE;
}
