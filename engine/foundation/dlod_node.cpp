/*
 * Implements a switch node that chooses its child by camera distance. Setters and Load fill the
 * model-space ranges, and UpdateWorldState only notes the time and recomputes the bound. The real
 * update waits for Draw: SelectChild calls Place, which brings the subtree, the world centre and
 * the squared world ranges up to date, and then tests the ranges in order. Both steps pay into the
 * frame's work and leave no child active when it is refused.
 */
#include "engine/foundation/dlod_node.h"

#include <algorithm>
#include <cfloat>

#include "engine/foundation/draw_work.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord DlodNode::TYPE("QsgDlodNode", &SwitchNode::TYPE);

// A negative quantity becomes 0 before the cast, which would otherwise turn it into a huge size.
// The last time starts at the lowest float, standing for no update yet.
DlodNode::DlodNode(int quantity, int grow_by)
    : SwitchNode(quantity, grow_by),
      m_last_time(-FLT_MAX),
      m_model_min(static_cast<std::size_t>(std::max(quantity, 0)), 0.0f),
      m_model_max(static_cast<std::size_t>(std::max(quantity, 0)), 0.0f),
      m_world_min_squared(static_cast<std::size_t>(std::max(quantity, 0)), 0.0f),
      m_world_max_squared(static_cast<std::size_t>(std::max(quantity, 0)), 0.0f) {}

int DlodNode::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &DlodNode::CreateFromStream, nullptr);
}

Object* DlodNode::CreateFromStream(Stream& stream) {
  return stream.LoadNew<DlodNode>(1, 1);
}

void DlodNode::Load(Stream& stream, StreamLink& link) {
  SwitchNode::Load(stream, link);
  stream.Read(model_lod_centre);
  int32_t count = 0;
  stream.ReadCount(count, 4);
  m_model_min.assign(static_cast<std::size_t>(count), 0.0f);
  for (float& d : m_model_min) stream.Read(d);
  // Cleared so that the first array's count cannot carry over into the second.
  count = 0;
  stream.ReadCount(count, 4);
  m_model_max.assign(static_cast<std::size_t>(count), 0.0f);
  for (float& d : m_model_max) stream.Read(d);
  // The world arrays only get their matching sizes here; Place computes their values.
  m_world_min_squared.assign(m_model_min.size(), 0.0f);
  m_world_max_squared.assign(m_model_max.size(), 0.0f);
}

void DlodNode::Save(Stream& stream) const {
  SwitchNode::Save(stream);
  stream.Write(model_lod_centre);
  stream.Write(static_cast<int32_t>(m_model_min.size()));
  for (float d : m_model_min) stream.Write(d);
  stream.Write(static_cast<int32_t>(m_model_max.size()));
  for (float d : m_model_max) stream.Write(d);
}

StringTree* DlodNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatVector3("model lod centre =", model_lod_centre));
  tree->AddString(FormatVector3("world lod centre =", world_lod_centre));
  for (std::size_t i = 0; i < m_model_min.size(); ++i) {
    tree->AddString(FormatFloat(("model min distance[" + std::to_string(i) + "] =").c_str(), m_model_min[i]));
  }
  for (std::size_t i = 0; i < m_model_max.size(); ++i) {
    tree->AddString(FormatFloat(("model max distance[" + std::to_string(i) + "] =").c_str(), m_model_max[i]));
  }
  tree->AddChild(SwitchNode::BuildStringTree(true));
  return tree;
}

int DlodNode::GetMemorySize() const {
  return SwitchNode::GetMemorySize() + 28 + 16 * static_cast<int>(m_model_min.size());
}

int DlodNode::GetStreamSize() const {
  // The fixed 20 bytes are 12 for the centre and 4 for each of the two counts; each distance adds
  // 4.
  return SwitchNode::GetStreamSize() + 20 + 4 * static_cast<int>(m_model_min.size()) +
         4 * static_cast<int>(m_model_max.size());
}

// Children are not updated here, so a subtree that is never drawn costs nothing at this point.
void DlodNode::UpdateWorldState(float time) {
  m_last_time = time;
  ComputeWorldBound();
}

void DlodNode::Draw(Renderer& renderer) {
  RefPtr<Camera> camera = renderer.GetCamera();
  // Without a camera the earlier choice stays in force.
  if (camera) SelectChild(*camera);
  SwitchNode::Draw(renderer);
}

bool DlodNode::Place() {
  // When no placement is due, the world state and ranges from the last one still hold and nothing
  // is paid.
  if (!m_placement.IsDue(m_last_time, GetParent())) return true;
  if (!DrawWork::Take(UpdateWorkOf(*this))) return false;
  // Names the base method because this class's own override would only note the time and compute
  // the bound.
  Spatial::UpdateWorldState(m_last_time);
  UpdateChildrenPaid(m_last_time);
  // Needs the world transform updated just above. With scale 2, no rotation and translation (5, 0,
  // 0), a model centre of (1, 0, 0) lands on (7, 0, 0).
  world_lod_centre = world_scale * Matrix3::MultiplyVector(world_rotate, model_lod_centre) + world_translate;
  // The two setters can grow the arrays separately, so only indices present in both are computed.
  const std::size_t distances = std::min(m_model_min.size(), m_model_max.size());
  if (!DrawWork::Take(distances)) return false;
  const float scale_squared = world_scale * world_scale;
  for (std::size_t i = 0; i < distances; ++i) {
    // Squares are kept so that the choice needs no square root: with scale 2, a range of 10 to 50
    // becomes 400 to 10,000.
    m_world_min_squared[i] = scale_squared * m_model_min[i] * m_model_min[i];
    m_world_max_squared[i] = scale_squared * m_model_max[i] * m_model_max[i];
  }
  return !SceneBudget::Current()->IsFrameSpent();
}

void DlodNode::SelectChild(const Camera& camera) {
  // Cleared first, so each early return below leaves no child active.
  m_active = SN_INVALID_CHILD;
  if (!Place() || GetQuantity() == 0) return;
  const float d = (world_lod_centre - camera.GetLocation()).SquaredLength();
  // Only the slots that have both distances can be chosen.
  const std::size_t distances = std::min(m_model_min.size(), m_model_max.size());
  const std::size_t candidates = std::min(distances, static_cast<std::size_t>(GetQuantity()));
  if (!DrawWork::Take(candidates)) return;
  for (std::size_t i = 0; i < candidates; ++i) {
    // The lower end belongs to the range and the upper does not, so for ranges 0 to 50 and 50 to
    // 100 at scale 1 a distance of exactly 50 picks the second. Where ranges overlap, the lowest
    // index wins.
    if (m_world_min_squared[i] <= d && d < m_world_max_squared[i]) {
      m_active = static_cast<int32_t>(i);
      return;
    }
  }
}

void DlodNode::Reserve(std::vector<float>& model, std::vector<float>& world, int index) const {
  if (index < static_cast<int>(model.size())) return;
  const int size = GrownSize(static_cast<int>(model.size()), index + 1, GetGrowBy());
  // New slots hold 0, and a maximum of 0 admits no distance, so a child cannot be chosen until its
  // maximum is set.
  model.resize(static_cast<std::size_t>(size), 0.0f);
  world.resize(static_cast<std::size_t>(size), 0.0f);
}

void DlodNode::SetModelDistance(int index, float minimum, float maximum) {
  SetModelMinDistance(index, minimum);
  SetModelMaxDistance(index, maximum);
}

// Stores the model distance only; its world square changes when Place next computes the ranges. A
// negative index is ignored before it can be cast to an unsigned one.
void DlodNode::SetModelMinDistance(int index, float minimum) {
  if (index < 0) return;
  Reserve(m_model_min, m_world_min_squared, index);
  m_model_min[static_cast<std::size_t>(index)] = minimum;
}

void DlodNode::SetModelMaxDistance(int index, float maximum) {
  if (index < 0) return;
  Reserve(m_model_max, m_world_max_squared, index);
  m_model_max[static_cast<std::size_t>(index)] = maximum;
}
