#include "engine/foundation/effect_state.h"

#include <unordered_set>

#include "engine/foundation/controller.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord EffectState::TYPE("QsgEffectState", &Object::TYPE);

EffectState::~EffectState() {
  // Release the rest of the chain iteratively, so long chains do not recurse.
  RefPtr<EffectState> next = std::move(m_next);
  while (next && next->GetReferences() == 1) {
    RefPtr<EffectState> after = std::move(next->m_next);
    next = std::move(after);
  }
}

int EffectState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

void EffectState::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.ReadLink(link);
  stream.ReadLink(link);
}

void EffectState::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  // The owner is the node whose chain holds the effect (Spatial::Link and the
  // links of the chain hand it on); a stored owner that does not hold it could
  // be freed while the effect lives, so the stored one only has to resolve.
  stream.ResolveLink<Spatial>(link);
  EffectState* next = stream.ResolveLink<EffectState>(link);
  if (next != nullptr) {
    // A stream builds one list: an effect that already follows another, one
    // that leads back here, or a chain too long to walk is refused.
    int before = 0;
    for (const EffectState* e = m_previous; e != nullptr && before <= MAX_STREAM_CHAIN; e = e->m_previous) ++before;
    if (next->m_previous != nullptr || next->ChainReaches(this) || before + 1 + next->m_tail > MAX_STREAM_CHAIN) {
      stream.RefuseLink();
      next = nullptr;
    } else {
      next->m_previous = this;
      int tail = next->m_tail + 1;
      for (EffectState* e = this; e != nullptr && e->m_tail < tail; e = e->m_previous, ++tail) e->m_tail = tail;
    }
  }
  m_next = next;
  if (m_owner != nullptr) {
    for (EffectState* e = next; e != nullptr; e = e->GetNext()) e->SetOwner(m_owner);
  }
}

bool EffectState::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  if (m_owner != nullptr) m_owner->Register(stream);
  if (m_next) m_next->Register(stream);
  return true;
}

void EffectState::Save(Stream& stream) const {
  Object::Save(stream);
  stream.WriteLink(m_owner);
  stream.WriteLink(m_next);
}

StringTree* EffectState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  return tree;
}

int EffectState::GetMemorySize() const {
  return Object::GetMemorySize() + 12;
}

int EffectState::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

Object* EffectState::FindByName(const char* name) {
  if (Object* found = Object::FindByName(name)) return found;
  if (m_owner != nullptr) {
    if (Object* found = m_owner->FindByName(name)) return found;
  }
  return m_next ? m_next->FindByName(name) : nullptr;
}

void EffectState::CollectByName(const char* name, std::vector<Object*>& found) {
  Object::CollectByName(name, found);
  if (m_owner != nullptr) m_owner->CollectByName(name, found);
  if (m_next) m_next->CollectByName(name, found);
}

bool EffectState::Update(float time) {
  Controller::UpdateChain(GetFirstController(), time);
  return true;
}

bool EffectState::UpdateOnce(float time) {
  if (!m_update_stamp.Claim(time)) return false;
  Update(time);
  return true;
}

bool EffectState::ChainReaches(const EffectState* other) const {
  std::unordered_set<const EffectState*> seen;
  for (const EffectState* e = this; e != nullptr; e = e->m_next) {
    if (e == other) return true;
    if (!seen.insert(e).second) return false;
  }
  return false;
}
