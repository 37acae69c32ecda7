/*
 * Pairs a target node with an effector node and reports how far apart they are in world space. The
 * solver reads the positions live from the nodes, so a distance reflects whatever world transforms
 * were last computed. The nodes are streamed as addresses, queued by Load and turned into pointers
 * by Link.
 */
#include "engine/animation/ik_goal.h"

#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord IKGoal::TYPE("QsgIKGoal", &Object::TYPE);

IKGoal::IKGoal() = default;

IKGoal::IKGoal(Spatial* target, Spatial* effector, float weight)
    : m_target(target), m_effector(effector), m_weight(weight) {}

IKGoal::~IKGoal() = default;

int IKGoal::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &IKGoal::CreateFromStream, nullptr);
}

Object* IKGoal::CreateFromStream(Stream& stream) {
  return stream.LoadNew<IKGoal>();
}

Vector3 IKGoal::GetTargetPosition() const {
  // A missing node reads as the origin, so callers check IsComplete before using positions or
  // distances.
  return m_target != nullptr ? m_target->world_translate : Vector3::ZERO;
}

Vector3 IKGoal::GetEffectorPosition() const {
  return m_effector != nullptr ? m_effector->world_translate : Vector3::ZERO;
}

float IKGoal::GetSquaredDistance() const {
  // The weight is not applied here; joint steps use it separately when choosing a move.
  return (GetTargetPosition() - GetEffectorPosition()).SquaredLength();
}

void IKGoal::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(m_weight);
  stream.ReadLink(link);
  stream.ReadLink(link);
}

void IKGoal::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  // Target first, then effector: the links carry no label, so this order must match Save.
  m_target = stream.ResolveLink<Spatial>(link);
  m_effector = stream.ResolveLink<Spatial>(link);
}

bool IKGoal::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  if (m_target != nullptr) m_target->Register(stream);
  if (m_effector != nullptr) m_effector->Register(stream);
  return true;
}

void IKGoal::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(m_weight);
  stream.WriteLink(m_target);
  stream.WriteLink(m_effector);
}

StringTree* IKGoal::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatFloat("weight =", m_weight));
  tree->AddChild(Object::BuildStringTree(true));
  return tree;
}

int IKGoal::GetMemorySize() const {
  return Object::GetMemorySize() + 20;
}

int IKGoal::GetStreamSize() const {
  // The 12 bytes are the float weight and two 4-byte addresses.
  return Object::GetStreamSize() + STREAM_SIZE;
}
