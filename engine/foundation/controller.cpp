/*
 * Base for animation controllers: it maps input time to control time, and walks the chain of
 * controllers linked through m_next to update them or find one by parameter. UpdateChain claims
 * marks on each controller's stamp so that shared chains are not walked or updated twice in a
 * pass, while FindInChain keeps its answers on the chain's first controller. The chain is held by
 * counted references, but the animated object only weakly. Load, Link and Save share one field and
 * link order that derived classes build on.
 */
#include "engine/foundation/controller.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/foundation/controller_lookup.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Controller::TYPE("QsgController", &Object::TYPE);
const char* const Controller::REPEAT[3] = {"CLAMP", "WRAP", "CYCLE"};
const char* const Controller::MODE[3] = {"PREPROCESS", "TRANSFORM", "POSTPROCESS"};

Controller::Controller() = default;

Controller::~Controller() {
  // A long chain is released one controller at a time rather than by recursion.
  RefPtr<Controller> next = std::move(m_next);
  // A count of 1 means only this local holds the controller. Its next link is moved out before it
  // is released, so its own destructor finds no chain to recurse into. The loop stops at a
  // controller held elsewhere, which must keep its tail.
  while (next && next->GetReferences() == 1) {
    RefPtr<Controller> after = std::move(next->m_next);
    next = std::move(after);
  }
}

int Controller::RegisterStreamFactory() {
  // No creation function is given because Update is pure virtual, so this class cannot be
  // instantiated.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

void Controller::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(m_repeat_type);
  stream.Read(m_min_time);
  stream.Read(m_max_time);
  stream.Read(m_phase);
  stream.Read(m_frequency);
  stream.Read(m_mode);
  stream.ReadLink(link);
  stream.ReadLink(link);
  // The active flag is not in the stream, so a loaded controller starts active.
  m_active = 1;
}

void Controller::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  m_object = stream.ResolveLink<Object>(link);
  m_next = stream.ResolveLink<Controller>(link);
  // Answers kept by FindInChain depend on the next links, and this one has just been set.
  ControllerLookup::Advance();
}

bool Controller::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  if (m_object != nullptr) m_object->Register(stream);
  if (m_next) m_next->Register(stream);
  return true;
}

void Controller::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(static_cast<int32_t>(m_repeat_type));
  stream.Write(m_min_time);
  stream.Write(m_max_time);
  stream.Write(m_phase);
  stream.Write(m_frequency);
  stream.Write(static_cast<int32_t>(m_mode));
  stream.WriteLink(m_object);
  stream.WriteLink(m_next);
}

namespace {

const char* NameOf(const char* const* names, int count, int value) {
  return value >= 0 && value < count ? names[value] : "UNKNOWN";
}

}  // namespace

StringTree* Controller::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  // The virtual type record gives the derived class's name, even when a derived class calls this
  // version.
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatFloat("min time =", m_min_time));
  tree->AddString(FormatFloat("max time =", m_max_time));
  tree->AddString(FormatFloat("phase =", m_phase));
  tree->AddString(FormatFloat("frequency =", m_frequency));
  tree->AddString(std::string("mode = ") + NameOf(MODE, 3, m_mode));
  tree->AddString(std::string("repeat = ") + NameOf(REPEAT, 3, m_repeat_type));
  tree->AddChild(Object::BuildStringTree(true));
  return tree;
}

int Controller::GetMemorySize() const {
  return Object::GetMemorySize() + 36;
}

int Controller::GetStreamSize() const {
  // Six 4-byte values and two links of 4 bytes each make the 32 of STREAM_SIZE.
  return Object::GetStreamSize() + STREAM_SIZE;
}

Object* Controller::FindByName(const char* name) {
  if (Object* found = Object::FindByName(name)) return found;
  if (m_object != nullptr) {
    if (Object* found = m_object->FindByName(name)) return found;
  }
  if (m_next) return m_next->FindByName(name);
  return nullptr;
}

void Controller::CollectByName(const char* name, std::vector<Object*>& found) {
  Object::CollectByName(name, found);
  if (m_object != nullptr) m_object->CollectByName(name, found);
  if (m_next) m_next->CollectByName(name, found);
}

void Controller::SetObject(Object* object) {
  m_object = object;
}

bool Controller::MatchesParamId(int) const {
  return false;
}

Object* Controller::GetHeld(int) const {
  return nullptr;
}

void Controller::DropHeld(int) {}

namespace {

// What a controller's stamp records: its update, and a walk through it with
// each filter (any other mode value shares the last bit).
constexpr std::uint8_t kUpdated = 1;

// Each filter has its own bit, so a walk with one mode does not stop a later walk with another.
std::uint8_t WalkedWith(int mode) {
  switch (mode) {
    case Controller::ANY_MODE:
      return 2;
    case Controller::MODE_PREPROCESS:
      return 4;
    case Controller::MODE_TRANSFORM:
      return 8;
    case Controller::MODE_POSTPROCESS:
      return 16;
    default:
      return 32;
  }
}

}  // namespace

void Controller::UpdateChain(Controller* first, float time, int mode) {
  if (first == nullptr) return;
  const UpdateStamp::Moment now = UpdateStamp::Now(time);
  const std::uint8_t walked = WalkedWith(mode);
  const bool any_mode = mode == ANY_MODE;
  for (Controller* c = first; c != nullptr; c = c->m_next) {
    if (!c->m_stamp.Claim(now, walked)) return;
    // The controller is already marked as walked although its mode does not match, since the walk
    // still goes on to its tail.
    if (!any_mode && c->m_mode != mode) continue;
    // The update has a separate mark. If a TRANSFORM walk has updated a controller, a later
    // ANY_MODE walk at the same time in the pass still passes through it but does not update it
    // again.
    if (c->m_stamp.Claim(now, kUpdated)) c->Update(time);
  }
}

Controller* Controller::FindInChain(Controller* first, int param_id) {
  if (first == nullptr) return nullptr;
  const std::uint64_t pass = PlayerContextStack::Instance().GetTopPass();
  Controller* found = nullptr;
  // A kept answer may be null, meaning that the chain was searched and nothing matched, so the
  // result of Get decides and not the pointer.
  if (first->m_lookup && first->m_lookup->Get(pass, param_id, found)) return found;
  for (Controller* c = first; c != nullptr; c = c->m_next) {
    if (c->MatchesParamId(param_id)) {
      found = c;
      break;
    }
  }
  // Pass 0 keeps nothing, so such a search walks the chain each time.
  if (pass != 0) {
    if (!first->m_lookup) first->m_lookup = std::make_unique<ControllerLookup>();
    first->m_lookup->Keep(pass, param_id, found);
  }
  return found;
}

bool Controller::IsInChain(const Controller* start) const {
  for (const Controller* c = start; c != nullptr; c = c->m_next) {
    if (c == this) return true;
  }
  return false;
}

// With frequency 1, phase 0 and a range of 0 to 2, a time of 2.5 gives u = 1.25, k = 1 and r =
// 0.5. CLAMP returns 2, WRAP 0.5 and CYCLE 1.5, as odd periods run backwards. A repeat type other
// than CLAMP or WRAP is treated as CYCLE.
float Controller::GetControlTime(float time) const {
  const float t = time * m_frequency + m_phase;
  if (m_repeat_type == RT_CLAMP) {
    if (t < m_min_time) return m_min_time;
    if (t > m_max_time) return m_max_time;
    return t;
  }
  const float span = m_max_time - m_min_time;
  // Written as a negation so that a NaN span is caught too, along with an empty or reversed range,
  // before the division.
  if (!(span > 0.0f)) return m_min_time;
  const float u = (t - m_min_time) / span;
  // floor rounds down for negative times as well, so r does not go negative: a time of -0.5 in
  // that range gives k = -1 and r = 1.5.
  const float k = std::floor(u);
  const float r = span * (u - k);
  if (m_repeat_type == RT_WRAP) return m_min_time + r;
  // Parity of k, negative values included; a k beyond the exact-integer range of a float counts as even.
  const bool odd = std::fabs(k) < 16777216.0f && (static_cast<long long>(k) % 2 != 0);
  return odd ? m_max_time - r : m_min_time + r;
}
