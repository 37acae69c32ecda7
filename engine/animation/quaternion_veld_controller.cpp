#include "engine/animation/quaternion_veld_controller.h"

#include <algorithm>

#include "core/document/time_base.h"
#include "engine/animation/veld_key_stream.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord QuaternionVeldController::TYPE("QsgQuaternionVeldController", &VeldController::TYPE);

QuaternionVeldController::QuaternionVeldController() = default;

QuaternionVeldController::~QuaternionVeldController() = default;

int QuaternionVeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &QuaternionVeldController::CreateFromStream, nullptr);
}

Object* QuaternionVeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<QuaternionVeldController>();
}

void QuaternionVeldController::Load(Stream& stream, StreamLink& link) {
  VeldController::Load(stream, link);
  if (!ReadVeldKeys(stream, RAW_KEY_SIZE, m_keys)) return;
  uint8_t has_track = 0;
  stream.Read(has_track);
  if (has_track == 0) return;
  auto track = std::make_unique<QuaternionKeyTrack>();
  uint8_t flags = 0;
  uint8_t before = 0;
  uint8_t after = 0;
  stream.Read(flags);
  stream.Read(before);
  stream.Read(after);
  track->SetFlags(flags);
  track->SetOrtBefore(before);
  track->SetOrtAfter(after);
  int32_t count = 0;
  if (!stream.ReadCount(count, QuaternionKey::RECORD_SIZE)) return;
  for (int32_t i = 0; i < count; ++i) {
    if (!track->AddKey()->Read(stream)) return;
  }
  track->SortKeys();
  track->Prepare();
  m_track = std::move(track);
}

void QuaternionVeldController::Save(Stream& stream) const {
  VeldController::Save(stream);
  WriteVeldKeys(stream, m_keys.get(), RAW_KEY_SIZE);
  stream.Write(static_cast<uint8_t>(m_track ? 1 : 0));
  if (!m_track) return;
  stream.Write(static_cast<uint8_t>(m_track->GetFlags()));
  stream.Write(static_cast<uint8_t>(m_track->GetOrtBefore()));
  stream.Write(static_cast<uint8_t>(m_track->GetOrtAfter()));
  stream.Write(static_cast<int32_t>(m_track->GetKeyCount()));
  for (int i = 0; i < m_track->GetKeyCount(); ++i) m_track->GetKey(i)->Write(stream);
}

int QuaternionVeldController::GetStreamSize() const {
  // The raw keys' block, then the track's has-track byte.
  int size = VeldController::GetStreamSize() + GetVeldKeysStreamSize(m_keys.get(), RAW_KEY_SIZE) + 1;
  if (m_track) size += 7 + QuaternionKey::RECORD_SIZE * m_track->GetKeyCount();
  return size;
}

int QuaternionVeldController::GetMemorySize() const {
  int size = VeldController::GetMemorySize() + 16;
  if (m_keys) size += static_cast<int>(m_keys->GetByteCount());
  if (m_track) {
    size += static_cast<int>(sizeof(QuaternionKeyTrack) + sizeof(QuaternionKey) * m_track->GetKeyCount());
  }
  return size;
}

StringTree* QuaternionVeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatInt("raw key count =", m_keys ? m_keys->GetCount() : 0));
  tree->AddString(FormatInt("veld key count =", m_track ? m_track->GetKeyCount() : 0));
  tree->AddChild(VeldController::BuildStringTree(true));
  return tree;
}

int QuaternionVeldController::SaveHostData(ChunkWriterC&) {
  return 0;
}
int QuaternionVeldController::LoadHostData(ChunkReaderC&) {
  return 0;
}
int QuaternionVeldController::ExportHostParameters(PlayerContext*) {
  return 0;
}
void QuaternionVeldController::CollectHostFiles(std::vector<FileHandleC*>&) {}

int QuaternionVeldController::ResolveHostFiles(PlayerContext*) {
  if (!GetHostLink() || !m_keys) return 0;
  if (BuildKeyTrack() == 0) return 1;
  // The track replaces the raw keys.
  m_keys.reset();
  return 0;
}

ParamC* QuaternionVeldController::BuildHostParameter() {
  BuildKeyTrack();
  return nullptr;
}

int QuaternionVeldController::BuildKeyTrack() {
  m_track.reset();
  if (!m_keys) return 0;
  if (m_keys->GetCount() == 0) return 1;
  const PlayerContext* context = current_player_context();
  if (context == nullptr || context->time_base == nullptr) return 0;
  // Records of another size than the raw key's are not read.
  if (m_keys->GetKeySize() != RAW_KEY_SIZE) return 0;
  const TimeBaseC& time_base = *context->time_base;
  auto track = std::make_unique<QuaternionKeyTrack>();
  track->SetFlags(GetHostKeyFlags());
  const int before = GetOutOfRangeType(ORT_BEFORE);
  const int after = GetOutOfRangeType(ORT_AFTER);
  if (before >= 0 && before <= 3) track->SetOrtBefore(before);
  if (after >= 0 && after <= 3) track->SetOrtAfter(after);
  if (CheckTimingSync(m_keys.get())) {
    for (int i = 0; i < m_keys->GetCount(); ++i) {
      QuaternionKey* key = track->AddKey();
      key->SetTime(
          ticks_from_double(time_base.convert_to_ticks(static_cast<double>(m_keys->GetTime(i)) * 65536.0, 65536.0)));
      if (GetKeyType() == KEY_TCB) {
        key->SetEaseIn(m_keys->GetFloat(i, RAW_SHAPE));
        key->SetEaseOut(m_keys->GetFloat(i, RAW_SHAPE + 4));
        key->SetTension(m_keys->GetFloat(i, RAW_SHAPE + 8));
        key->SetContinuity(m_keys->GetFloat(i, RAW_SHAPE + 12));
        key->SetBias(m_keys->GetFloat(i, RAW_SHAPE + 16));
      }
      key->SetValue(Quaternion(m_keys->GetFloat(i, RAW_VALUE), m_keys->GetFloat(i, RAW_VALUE + 4),
                               m_keys->GetFloat(i, RAW_VALUE + 8), m_keys->GetFloat(i, RAW_VALUE + 12)));
      key->SetSpinCount(static_cast<int32_t>(m_keys->GetWord(i, RAW_SPINS)));
    }
    track->SortKeys();
    track->Prepare();
  }
  m_track = std::move(track);
  return 1;
}

bool QuaternionVeldController::Update(float time) {
  // An empty track (a failed timing check) leaves the field as it is.
  if (!GetHostLink() || !m_track || m_track->GetKeyCount() == 0) return false;
  const int ticks = SecondsToTicks(time);
  Object* object = GetObject();
  if (object == nullptr) return false;
  auto* field =
      static_cast<Quaternion*>(object->GetUserDataOfKind(GetParamId(), UserDataKind::OTHER, sizeof(Quaternion)));
  if (field == nullptr) return false;
  *field = m_track->Evaluate(ticks);
  return false;
}

std::size_t QuaternionVeldController::GetUpdateWork() const {
  const std::size_t raw = m_keys ? static_cast<std::size_t>(m_keys->GetCount()) : 0;
  const std::size_t built = m_track ? static_cast<std::size_t>(m_track->GetKeyCount()) : 0;
  return 1 + std::max(raw, built);
}

void QuaternionVeldController::UpdateTimeRange() {
  float lo = 0.0f;
  float hi = 0.0f;
  if (m_keys) m_keys->GetTimeRange(lo, hi);
  SetMinTime(lo);
  SetMaxTime(hi);
}
