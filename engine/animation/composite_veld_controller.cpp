/*
 * Runs up to three child controllers and combines what they leave in x, y and z into one result
 * for a derived class to write. The constructor registers those members under the three keys,
 * which is how the children reach them. UpdateChildren then copies them into the result,
 * remembered by pass and time. Child links may form loops, so separate flags guard the update and
 * the time range walk, while the work count keeps a set of visited composites.
 */
#include "engine/animation/composite_veld_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/animation/scalar_veld_controller.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/stream.h"

namespace {

// Clears a flag when the scope ends.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~BusyScope() { m_flag = false; }
  // A copy would clear the flag while the first scope still relies on it.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& m_flag;
};

// One buffer serves all composites, so asking one for a name replaces text obtained from another.
// Longer text is cut to 255 characters.
char g_component_name[256] = "";

}  // namespace

CompositeVeldController::CompositeVeldController() {
  GetChildren().assign(3, nullptr);
  InsertUserData(KEY_X, &m_x);
  InsertUserData(KEY_Y, &m_y);
  InsertUserData(KEY_Z, &m_z);
}

CompositeVeldController::~CompositeVeldController() = default;

int CompositeVeldController::GetMemorySize() const {
  return VeldController::GetMemorySize() + 12;
}

int CompositeVeldController::SaveHostData(ChunkWriterC&) {
  return 0;
}
int CompositeVeldController::LoadHostData(ChunkReaderC&) {
  return 0;
}
int CompositeVeldController::ResolveHostFiles(PlayerContext*) {
  return 0;
}
void CompositeVeldController::CollectHostFiles(std::vector<FileHandleC*>&) {}
int CompositeVeldController::ExportHostParameters(PlayerContext*) {
  return 0;
}

// An axis outside the list gives null just as an empty slot does, so callers need only one check.
Controller* CompositeVeldController::GetChild(int axis) const {
  const auto& children = GetChildren();
  return axis >= 0 && static_cast<std::size_t>(axis) < children.size() ? children[axis].Get() : nullptr;
}

// Only a ScalarVeldController has keys to give; a child of another kind counts as absent.
VeldKeyList* CompositeVeldController::GetKeysOf(int axis) const {
  const auto* child = dynamic_cast<const ScalarVeldController*>(GetChild(axis));
  return child != nullptr ? child->GetKeys() : nullptr;
}

// The list is taken by value, so without a fitting child it is destroyed when the call returns.
void CompositeVeldController::SetKeysOf(int axis, std::unique_ptr<VeldKeyList> keys) {
  if (auto* child = dynamic_cast<ScalarVeldController*>(GetChild(axis))) child->SetKeys(std::move(keys));
}

int CompositeVeldController::GetKeyTypeOf(int axis) const {
  const auto* child = dynamic_cast<const VeldController*>(GetChild(axis));
  return child != nullptr ? child->GetKeyType() : 0;
}

void CompositeVeldController::SetKeyTypeOf(int axis, int key_type) {
  if (auto* child = dynamic_cast<VeldController*>(GetChild(axis))) child->SetKeyType(key_type);
}

const char* CompositeVeldController::GetComponentName(uint8_t axis) const {
  static const char* const kFormats[3] = {"%s X", "%s Y", "%s Z"};
  if (GetName() == nullptr) {
    std::snprintf(g_component_name, sizeof g_component_name, "? X");
  } else if (axis < 3) {
    std::snprintf(g_component_name, sizeof g_component_name, kFormats[axis], GetName());
  }
  return g_component_name;
}

bool CompositeVeldController::UpdateChildren(float time) {
  if (m_running) return false;
  const std::uint64_t pass = PlayerContextStack::Instance().GetTopPass();
  std::uint32_t time_bits = 0;
  // Comparing bits instead of floats lets a NaN time match itself, so it does not run the children
  // again within a pass; 0 and -0 count as different times.
  std::memcpy(&time_bits, &time, sizeof time_bits);
  // A repeated call keeps the earlier result, even if a setter has changed x, y or z since.
  if (m_has_run && m_run_pass == pass && m_run_time == time_bits) return true;
  BusyScope running(m_running);
  Controller* done[3] = {};
  for (int axis = 0; axis < 3; ++axis) {
    Controller* child = GetChild(axis);
    // A child placed in slots 0 and 2 is updated once, at slot 0. Skipped slots stay null in the
    // array and cannot match, as null was ruled out first.
    if (child == nullptr || std::find(done, done + axis, child) != done + axis) continue;
    done[axis] = child;
    child->Update(time);
  }
  m_result = Vector3(m_x, m_y, m_z);
  m_has_run = true;
  m_run_pass = pass;
  m_run_time = time_bits;
  return true;
}

// Uses its own stack instead of recursion, so a long chain of composites does not deepen the call
// stack. A composite with one scalar child of work 5 and an inner composite whose three distinct
// scalar children have work 2 each gives 1 + 5 + 1 + 6 = 13. A plain child shared by two
// composites is counted for both.
std::size_t CompositeVeldController::GetUpdateWork() const {
  std::size_t work = 0;
  std::unordered_set<const CompositeVeldController*> reached{this};
  std::vector<const CompositeVeldController*> pending{this};
  while (!pending.empty()) {
    const CompositeVeldController* composite = pending.back();
    pending.pop_back();
    work = SaturatingAdd(work, 1);
    // The children a run updates: the first three slots, each child once.
    const Controller* done[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
      const Controller* child = composite->GetChild(axis);
      if (child == nullptr || std::find(done, done + axis, child) != done + axis) continue;
      done[axis] = child;
      if (const auto* inner = dynamic_cast<const CompositeVeldController*>(child)) {
        // Marking the composite before pushing it keeps it from being queued twice and ends the
        // walk when links form a loop.
        if (reached.insert(inner).second) pending.push_back(inner);
      } else {
        work = SaturatingAdd(work, child->GetUpdateWork());
      }
    }
  }
  return work;
}

// The range is the union of the children's ranges: 0 to 2 and 1 to 5 give 0 to 5.
void CompositeVeldController::UpdateTimeRange() {
  if (m_busy) return;
  BusyScope busy(m_busy);
  bool any = false;
  float lo = 0.0f;
  float hi = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    auto* child = dynamic_cast<VeldController*>(GetChild(axis));
    if (child == nullptr) continue;
    // A composite still being walked (a link leading back) has no range yet.
    const auto* composite = dynamic_cast<const CompositeVeldController*>(child);
    if (composite != nullptr && composite->m_busy) continue;
    child->UpdateTimeRange();
    // The first child sets both ends outright. Starting from the initial 0 would stretch a range
    // of 3 to 5 down to 0.
    lo = any ? std::min(lo, child->GetMinTime()) : child->GetMinTime();
    hi = any ? std::max(hi, child->GetMaxTime()) : child->GetMaxTime();
    any = true;
  }
  // Without children the range is empty at 0.
  SetMinTime(lo);
  SetMaxTime(hi);
}

// Must read in the order SaveComponents writes. The kept result does not change until the children
// next run.
void CompositeVeldController::LoadComponents(Stream& stream) {
  stream.Read(m_x);
  stream.Read(m_y);
  stream.Read(m_z);
}

void CompositeVeldController::SaveComponents(Stream& stream) const {
  stream.Write(m_x);
  stream.Write(m_y);
  stream.Write(m_z);
}
