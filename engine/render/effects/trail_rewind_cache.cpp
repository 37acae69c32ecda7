/*
 * Lets trails reuse the past world states of ancestors they share. Adopt matches the new path
 * against the held one, after which Apply reads the rows of the matching nodes and Store fills the
 * others. Rewinds belong inside a Rewinding scope, or OnTrailUpdate would take the updates they
 * cause for outside ones and cut the path.
 */
#include "engine/render/effects/trail_rewind_cache.h"

#include <cstring>
#include <exception>

#include "engine/foundation/billboard_node.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/spatial.h"

namespace {

// Times are compared by their bits, so 0 and -0 count as different and a NaN matches itself.
unsigned Bits(float value) {
  unsigned bits = 0;
  static_assert(sizeof(bits) == sizeof(value), "32-bit floats");
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// The controllers' parameters belong to the player drawing the scene.
const void* CurrentRegistry() {
  const PlayerContext* context = PlayerContextStack::Instance().Top();
  return context != nullptr ? context->param_registry : nullptr;
}

Matrix3 TurnOf(const Spatial& node) {
  return node.IsDerived(BillboardNode::TYPE) ? static_cast<const BillboardNode&>(node).GetLastTurn()
                                             : Matrix3::IDENTITY;
}

}  // namespace

TrailRewindCache& TrailRewindCache::Shared() {
  // Never destroyed: trails of scenes held in statics may go after it.
  static TrailRewindCache* const cache = new TrailRewindCache();
  return *cache;
}

TrailRewindCache::Rewinding::Rewinding(TrailRewindCache& cache)
    : m_cache(cache), m_was_rewinding(cache.m_rewinding), m_exceptions(std::uncaught_exceptions()) {
  m_cache.m_rewinding = true;
}

// Restoring the earlier flag lets scopes nest. Comparing exception counts, not testing for zero,
// keeps the states when a rewind succeeds while an older exception is unwinding.
TrailRewindCache::Rewinding::~Rewinding() {
  m_cache.m_rewinding = m_was_rewinding;
  if (std::uncaught_exceptions() > m_exceptions) m_cache.Forget();
}

void TrailRewindCache::Forget() {
  m_path.clear();
  m_turns.clear();
  m_steps = 0;
  // Swapping with an empty vector frees the memory, which clear() would keep, before its charge is
  // released.
  std::vector<Placement>().swap(m_states);
  m_charge.Release();
}

int TrailRewindCache::Adopt(const std::vector<Spatial*>& path, float start, float dt, int steps) {
  try {
    return AdoptPath(path, start, dt, steps);
  } catch (...) {
    // A throw between the two appends would leave m_path longer than m_turns.
    Forget();
    throw;
  }
}

int TrailRewindCache::AdoptPath(const std::vector<Spatial*>& path, float start, float dt, int steps) {
  const void* registry = CurrentRegistry();
  size_t kept = 0;
  if (steps == m_steps && Bits(start) == m_start_bits && Bits(dt) == m_dt_bits && registry == m_registry) {
    // A gone node reads null and so ends the shared part.
    while (kept < path.size() && kept < m_path.size() && m_path[kept].Get() == path[kept] &&
           TurnOf(*path[kept]) == m_turns[kept]) {
      ++kept;
    }
  }
  // With A, B, C held and A, B, D asked for, kept is 2: C goes and D is appended, its rows still
  // to be stored.
  m_path.resize(kept);
  m_turns.resize(kept);
  for (size_t i = kept; i < path.size(); ++i) {
    m_path.emplace_back(path[i]);
    m_turns.push_back(TurnOf(*path[i]));
  }
  m_registry = registry;
  m_start_bits = Bits(start);
  m_dt_bits = Bits(dt);
  m_steps = steps;
  // Held from the scene drawing now; without room nothing is shared.
  m_charge.Release();
  if (!ResizeCharged(m_states, path.size() * static_cast<size_t>(steps), m_charge)) {
    m_path.clear();
    m_turns.clear();
    return 0;
  }
  return static_cast<int>(kept);
}

size_t TrailRewindCache::IndexOf(int depth, int step) const {
  // With 10 steps, depth 2 at step 3 is entry 23. Another step count would move the rows, so
  // AdoptPath shares nothing when it changes.
  return static_cast<size_t>(depth) * static_cast<size_t>(m_steps) + static_cast<size_t>(step);
}

void TrailRewindCache::Store(int depth, int step, const Spatial& node) {
  if (IndexOf(depth, step) >= m_states.size()) return;
  Placement& p = m_states[IndexOf(depth, step)];
  p.rotate = node.world_rotate;
  p.translate = node.world_translate;
  p.scale = node.world_scale;
  p.matrix = node.world_matrix;
}

void TrailRewindCache::Apply(int depth, int step, Spatial& node) const {
  if (IndexOf(depth, step) >= m_states.size()) return;
  const Placement& p = m_states[IndexOf(depth, step)];
  node.world_rotate = p.rotate;
  node.world_translate = p.translate;
  node.world_scale = p.scale;
  node.world_matrix = p.matrix;
}

void TrailRewindCache::OnTrailUpdate(const Spatial* owner) {
  if (m_rewinding || m_path.empty()) return;
  const Spatial* placer = owner != nullptr ? owner->GetParent() : nullptr;
  while (placer != nullptr && !placer->IsDerived(BillboardNode::TYPE) && !placer->IsDerived(DlodNode::TYPE)) {
    placer = placer->GetParent();
  }
  size_t from = 0;
  if (placer != nullptr) {
    // The depth serves as index into the root-first path: a placer at depth 1 leaves only the root
    // held. A placer that is not on the path drops nothing, and having no placer drops everything.
    from = static_cast<size_t>(placer->GetDepth());
    if (from >= m_path.size() || m_path[from].Get() != placer) return;
  }
  // m_states keeps its size; the cut rows are out of use because Adopt shares no more nodes than
  // m_path holds.
  m_path.resize(from);
  m_turns.resize(from);
}
