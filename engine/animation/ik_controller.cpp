/*
 * Solves an inverse-kinematics chain by repeated one-axis trials. Update refreshes the joints'
 * world transforms, sums the squared goal distances into one running error, and hands that error
 * to Sweep, which passes it by reference to each joint step. A step is kept only when it lowers
 * the error, and the joints from there on are then recomputed so the next step measures current
 * positions. Frame budget is taken before each sweep and each refresh. Loading runs in two phases:
 * Load sizes the lists and queues the links, Link fills them.
 */
#include "engine/animation/ik_controller.h"

#include <algorithm>

#include <utility>

#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord IKController::TYPE("QsgIKController", &Controller::TYPE);

IKController::IKController() = default;

IKController::IKController(std::vector<RefPtr<IKJoint>> joints, std::vector<RefPtr<IKGoal>> goals, int iterations,
                           int order)
    : m_joints(std::move(joints)), m_goals(std::move(goals)), m_iterations(iterations), m_order(order) {}

IKController::~IKController() = default;

int IKController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &IKController::CreateFromStream, nullptr);
}

Object* IKController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<IKController>();
}

// Tries translations, then rotations, for each joint in the chosen order. With 4 joints,
// END_TO_ROOT visits 3, 2, 1, 0 and ROOT_TO_END visits 0, 1, 2, 3. The error in best carries over
// between steps and sweeps, so it can only fall.
bool IKController::Sweep(float& best) {
  const int n = GetJointQuantity();
  bool accepted = false;
  // An accepted step moves every later joint: the frame pays for each joint
  // refreshed first. Without room the sweep ends where it stands.
  auto refresh_from = [this, n](int j) {
    // The cost is the number of joints from j to the end: with 5 joints and j = 3, two units pay
    // for joints 3 and 4.
    if (!SceneBudget::Current()->TakeFrameWork(static_cast<std::size_t>(n - j))) return false;
    // Ascending order matters, because each joint builds its world transform from its parent's,
    // which must already be current.
    for (int i = j; i < n; ++i) {
      if (m_joints[static_cast<std::size_t>(i)]) m_joints[static_cast<std::size_t>(i)]->UpdateWorldRT();
    }
    return true;
  };
  for (int step = 0; step < n; ++step) {
    // Any order value other than END_TO_ROOT walks from the root.
    const int j = m_order == END_TO_ROOT ? n - 1 - step : step;
    IKJoint* joint = m_joints[static_cast<std::size_t>(j)];
    // Slots may be null after DropHeld or an unresolved link; they are skipped but still count in
    // n.
    if (joint == nullptr) continue;
    for (int k = 0; k < 3; ++k) {
      if (joint->allow_trn[k] && joint->UpdateLocalT(k, m_goals, best)) {
        accepted = true;
        // The accepted local change stays in place even when the refresh could not be paid for.
        if (!refresh_from(j)) return accepted;
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (joint->allow_rot[k] && joint->UpdateLocalR(k, m_goals, best)) {
        accepted = true;
        if (!refresh_from(j)) return accepted;
      }
    }
  }
  return accepted;
}

bool IKController::Update(float) {
  if (!IsActive()) return false;
  // World transforms must be current before the error is measured, since goals and joint steps
  // read world positions. Scale is computed just here, because the steps change only translation
  // and rotation.
  for (const RefPtr<IKJoint>& joint : m_joints) {
    if (joint) joint->UpdateWorldSRT();
  }
  // The starting error is unweighted, as is the error each joint step compares with it; goal
  // weights only shape the proposed move.
  float best = 0.0f;
  for (const RefPtr<IKGoal>& goal : m_goals) {
    if (goal && goal->IsComplete()) best += goal->GetSquaredDistance();
  }
  // A sweep that accepts nothing leaves every later sweep the same. Each
  // sweep moves every joint towards every goal: the frame pays for it, and
  // past the frame's room the solve stops where it is.
  const std::size_t sweep = m_joints.size() * std::max<std::size_t>(m_goals.size(), 1);
  for (int i = 0; i < m_iterations; ++i) {
    // Payment comes first, so a sweep that cannot be afforded is never started. An iteration count
    // of zero or less leaves just the refreshed world transforms.
    if (!SceneBudget::Current()->TakeFrameWork(sweep) || !Sweep(best)) break;
  }
  return false;
}

std::size_t IKController::GetUpdateWork() const {
  return 1 + m_joints.size() + m_goals.size();
}

int IKController::GetHeldCount() const {
  return GetJointQuantity() + GetGoalQuantity();
}

Object* IKController::GetHeld(int index) const {
  if (index < 0 || index >= GetHeldCount()) return nullptr;
  if (index < GetJointQuantity()) return GetJoint(index);
  // With 3 joints and 2 goals, index 4 maps to goal 1.
  return GetGoal(index - GetJointQuantity());
}

void IKController::DropHeld(int index) {
  if (index < 0 || index >= GetHeldCount()) return;
  if (index < GetJointQuantity()) {
    // The slot is emptied rather than erased, so counts and the indices of the other held objects
    // stay the same while a caller walks them.
    m_joints[static_cast<std::size_t>(index)] = nullptr;
  } else {
    m_goals[static_cast<std::size_t>(index - GetJointQuantity())] = nullptr;
  }
}

void IKController::Load(Stream& stream, StreamLink& link) {
  Controller::Load(stream, link);
  m_joints.clear();
  m_goals.clear();
  int32_t joints = 0;
  int32_t goals = 0;
  stream.Read(joints);
  stream.Read(goals);
  stream.Read(m_iterations);
  stream.Read(m_order);
  if (joints < 0) joints = 0;
  if (goals < 0) goals = 0;
  // One address per joint and goal must follow.
  const std::size_t addresses = static_cast<std::size_t>(joints) + static_cast<std::size_t>(goals);
  // Dividing the bytes left, rather than multiplying the count, avoids overflow: 3 joints and 2
  // goals need at least 20 bytes. The check precedes the resizes, so a corrupt count cannot cause
  // a huge allocation.
  if (addresses > stream.GetBytesLeft() / 4) {
    stream.Fail();
    return;
  }
  // The entries stay null until Link; their number tells Link how many addresses to resolve.
  m_joints.resize(static_cast<std::size_t>(joints));
  m_goals.resize(static_cast<std::size_t>(goals));
  for (std::size_t i = 0; i < addresses; ++i) stream.ReadLink(link);
}

void IKController::Link(Stream& stream, StreamLink& link) {
  Controller::Link(stream, link);
  // Joints must be resolved before goals, the order in which Save wrote the addresses and Load
  // queued them.
  for (RefPtr<IKJoint>& joint : m_joints) joint = stream.ResolveLink<IKJoint>(link);
  for (RefPtr<IKGoal>& goal : m_goals) goal = stream.ResolveLink<IKGoal>(link);
}

bool IKController::Register(Stream& stream) {
  if (!Controller::Register(stream)) return false;
  for (const RefPtr<IKJoint>& joint : m_joints) {
    if (joint) joint->Register(stream);
  }
  for (const RefPtr<IKGoal>& goal : m_goals) {
    if (goal) goal->Register(stream);
  }
  return true;
}

void IKController::Save(Stream& stream) const {
  Controller::Save(stream);
  stream.Write(static_cast<int32_t>(m_joints.size()));
  stream.Write(static_cast<int32_t>(m_goals.size()));
  stream.Write(m_iterations);
  stream.Write(m_order);
  for (const RefPtr<IKJoint>& joint : m_joints) stream.WriteLink(joint);
  for (const RefPtr<IKGoal>& goal : m_goals) stream.WriteLink(goal);
}

StringTree* IKController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("joint quantity =", GetJointQuantity()));
  tree->AddString(FormatInt("goal quantity =", GetGoalQuantity()));
  tree->AddString(FormatInt("iterations =", m_iterations));
  if (m_order == END_TO_ROOT) tree->AddString("order = END_TO_ROOT");
  if (m_order == ROOT_TO_END) tree->AddString("order = ROOT_TO_END");
  tree->AddChild(Controller::BuildStringTree(true));
  StringTree* joints = new StringTree(1, 1, 0, 1);
  joints->SetString(0, "joints");
  for (const RefPtr<IKJoint>& joint : m_joints) {
    // Null slots add no child, so there may be fewer children than the quantity printed above.
    if (joint) joints->AddChild(joint->BuildStringTree(false));
  }
  tree->AddChild(joints);
  StringTree* goals = new StringTree(1, 1, 0, 1);
  goals->SetString(0, "goals");
  for (const RefPtr<IKGoal>& goal : m_goals) {
    if (goal) goals->AddChild(goal->BuildStringTree(false));
  }
  tree->AddChild(goals);
  return tree;
}

int IKController::GetMemorySize() const {
  return Controller::GetMemorySize() + 16 + 4 * (GetJointQuantity() + GetGoalQuantity());
}

int IKController::GetStreamSize() const {
  // The fixed 16 bytes are two counts, the iterations and the order; 3 joints and 2 goals add 20
  // for their addresses.
  return Controller::GetStreamSize() + STREAM_SIZE + 4 * (GetJointQuantity() + GetGoalQuantity());
}
