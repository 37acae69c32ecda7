/*
 * Keeps a set of lights in a fixed array of slots that may have gaps, and merges the sets met
 * along a stack of states into one. Lights are told apart by object ID, so a light enters a set
 * once. MAX_LIGHTS doubles as the result for "no slot" when adding or removing. Changes to a live
 * set advance the render state epoch, while filling a merged set does not.
 */
#include "engine/foundation/light_state.h"

#include "engine/foundation/counted_entries.h"
#include "engine/foundation/render_state_epoch.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord LightState::TYPE("QsgLightState", &RenderState::TYPE);

LightState::~LightState() {
  counted_entries::Clear(m_lights);
}

int LightState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &LightState::CreateFromStream, nullptr);
}

Object* LightState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<LightState>();
}

int LightState::RegisterDefaultState() {
  // The default is a state without lights.
  return render_state_detail::InstallDefault(new LightState());
}

void LightState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_LIGHT);
}

void LightState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  counted_entries::Load(stream, link, m_lights);
}

void LightState::Link(Stream& stream, StreamLink& link) {
  RenderState::Link(stream, link);
  counted_entries::Link(stream, link, m_lights);
  // The slots receive their lights only here, not in Load, so this is where the set changes.
  RenderStateEpoch::Advance();
}

bool LightState::Register(Stream& stream) {
  if (!RenderState::Register(stream)) return false;
  counted_entries::Register(stream, m_lights);
  return true;
}

void LightState::Save(Stream& stream) const {
  RenderState::Save(stream);
  counted_entries::Save(stream, m_lights);
}

StringTree* LightState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("quantity =", GetQuantity()));
  tree->AddChild(RenderState::BuildStringTree(true));
  counted_entries::AddTrees(tree, m_lights);
  return tree;
}

int LightState::GetMemorySize() const {
  return RenderState::GetMemorySize() + 8 * MAX_LIGHTS;
}

int LightState::GetStreamSize() const {
  return RenderState::GetStreamSize() + STREAM_SIZE;
}

Object* LightState::FindByName(const char* name) {
  if (Object* found = RenderState::FindByName(name)) return found;
  return counted_entries::FindByName(name, m_lights);
}

void LightState::CollectByName(const char* name, std::vector<Object*>& found) {
  RenderState::CollectByName(name, found);
  counted_entries::CollectByName(name, found, m_lights);
}

// Lights add up along the stack rather than replace each other: A, B at column[0] and B, C at
// column[1] give A, B, C while slots last. The walk starts at column[0] and includes depth, so
// once the slots are full it is the later lights that are dropped. The result is a new object even
// when no light is found.
RenderState* LightState::SelectFromStack(int depth, RenderState* const* column) const {
  LightState* merged = new LightState();
  for (int i = 0; i <= depth; ++i) {
    const LightState* state = column[i] != nullptr ? column[i]->CastTo<LightState>() : nullptr;
    if (state == nullptr) continue;
    for (const RefPtr<Light>& light : state->m_lights) {
      // Enter is used instead of AttachLight because building a merged set is not a change to any
      // state and must not advance the epoch.
      if (light) merged->Enter(light);
    }
  }
  return merged;
}

void LightState::Update(float time) {
  RenderState::Update(time);
  counted_entries::Update(time, m_lights);
}

int LightState::AttachLight(Light* light) {
  const int slot = Enter(light);
  // A null light, a duplicate or a full set changes nothing, so the epoch stays.
  if (slot < MAX_LIGHTS) RenderStateEpoch::Advance();
  return slot;
}

int LightState::Enter(Light* light) {
  if (light == nullptr) return MAX_LIGHTS;
  int free_slot = MAX_LIGHTS;
  // The scan goes on past the first free slot because a duplicate may sit behind a gap. With A,
  // empty, C in the slots, adding C is refused and adding D takes slot 1.
  for (int i = 0; i < MAX_LIGHTS; ++i) {
    if (!m_lights[i]) {
      if (free_slot == MAX_LIGHTS) free_slot = i;
    } else if (m_lights[i]->GetId() == light->GetId()) {
      return MAX_LIGHTS;
    }
  }
  if (free_slot < MAX_LIGHTS) m_lights[free_slot] = light;
  return free_slot;
}

int LightState::RemoveLight(const Light* light) {
  if (light == nullptr) return MAX_LIGHTS;
  for (int i = 0; i < MAX_LIGHTS; ++i) {
    if (m_lights[i] && m_lights[i]->GetId() == light->GetId()) {
      // The slot is left empty and the others do not move up, so the indices of the remaining
      // lights stay valid.
      m_lights[i] = nullptr;
      RenderStateEpoch::Advance();
      return i;
    }
  }
  return MAX_LIGHTS;
}

RefPtr<Light> LightState::DetachLight(int index) {
  // The epoch advances whatever the index, even if the slot held no light.
  RenderStateEpoch::Advance();
  return counted_entries::Detach(index, m_lights);
}

void LightState::DetachAllLights() {
  RenderStateEpoch::Advance();
  counted_entries::Clear(m_lights);
}

Light* LightState::GetLight(int index) const {
  // An empty slot gives null just as a bad index does, so a caller should walk all MAX_LIGHTS
  // slots and skip nulls, not stop at the first.
  return index >= 0 && index < MAX_LIGHTS ? m_lights[index].Get() : nullptr;
}

int LightState::GetQuantity() const {
  return counted_entries::Count(m_lights);
}
