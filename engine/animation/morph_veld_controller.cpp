/*
 * Turns exported morph keys, timed in seconds, into a key track in ticks and blends the target
 * positions into a geometry's vertices. The raw keys and targets come from the stream or the
 * setters, BuildKeyTrack derives the track from the raw keys, and Update evaluates that track at
 * the tick it is given. Loading has two stages: Load reads link numbers and makes empty target
 * slots, and Link later fills them in the same order. Save, Load and GetStreamSize describe one
 * byte layout and have to change together.
 */
#include "engine/animation/morph_veld_controller.h"

#include <algorithm>

#include "core/document/time_base.h"
#include "core/params/float_to_int.h"
#include "engine/animation/veld_key_list.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord MorphVeldController::TYPE("QsgMorphVeldController", &VeldController::TYPE);

namespace {

// Bytes of a raw key without weights: shape values, time, weight count.
constexpr std::size_t kRawKeyFixedSize = 4 * MorphKey::SHAPE_COUNT + 4 + 4;

}  // namespace

MorphVeldController::MorphVeldController() = default;

MorphVeldController::~MorphVeldController() = default;

int MorphVeldController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &MorphVeldController::CreateFromStream, nullptr);
}

Object* MorphVeldController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<MorphVeldController>();
}

// Reads the raw keys, the target links and then the finished track, each group preceded by a flag
// or count. Keys and track are built in local objects and moved into the members only once they
// are read, so an early return on a bad count never leaves a half-filled list behind.
void MorphVeldController::Load(Stream& stream, StreamLink& link) {
  VeldController::Load(stream, link);
  uint8_t has_keys = 0;
  stream.Read(has_keys);
  if (has_keys != 0) {
    int32_t count = 0;
    // A key takes at least its fixed part, 4 * 7 shape bytes plus 4 for the time and 4 for the
    // weight count, which is 36 bytes before any weight.
    if (!stream.ReadCount(count, kRawKeyFixedSize)) return;
    auto keys = std::make_unique<RawKeyList>(static_cast<std::size_t>(count));
    for (RawKey& key : *keys) {
      for (float& v : key.shape) stream.Read(v);
      stream.Read(key.time);
      int32_t weights = 0;
      if (!stream.ReadCount(weights, 4)) return;
      key.weights.resize(static_cast<std::size_t>(weights));
      for (float& w : key.weights) stream.Read(w);
    }
    if (stream.HasFailed()) return;
    m_keys = std::move(keys);
  }
  int32_t target_count = 0;
  if (!stream.ReadCount(target_count, 4)) return;
  // Only empty slots are made here. Link needs the slot count to know how many links to resolve,
  // and a slot's position is the index by which keys refer to the target.
  m_targets.assign(static_cast<std::size_t>(target_count), nullptr);
  for (int32_t i = 0; i < target_count; ++i) stream.ReadLink(link);
  uint8_t has_track = 0;
  stream.Read(has_track);
  if (has_track == 0) return;
  auto track = std::make_unique<MorphKeyTrack>();
  uint8_t header[3] = {0, 0, 0};
  for (uint8_t& b : header) stream.Read(b);
  track->SetFlags(header[0]);
  track->SetOrtBefore(header[1]);
  track->SetOrtAfter(header[2]);
  // The record size depends on the kind of key: a target key adds one 4-byte value, a weight key
  // adds one per target. With 3 targets a weight key takes RECORD_SIZE + 12 bytes. Other flags
  // give 0, which marks a kind that cannot be read.
  const std::size_t record = header[0] == MorphKeyTrack::FLAG_TARGETS ? MorphKey::RECORD_SIZE + 4u
                             : header[0] == MorphKeyTrack::FLAG_WEIGHTS
                                 ? MorphKey::RECORD_SIZE + 4u * static_cast<std::size_t>(target_count)
                                 : 0u;
  int32_t count = 0;
  // The size passed on is at least 1, so a track of an unknown kind can still have its count read;
  // a count of 0 is then accepted and gives an empty track.
  if (!stream.ReadCount(count, std::max<std::size_t>(record, 1))) return;
  // Keys of another kind have no known record.
  if (count > 0 && record == 0) {
    stream.Fail();
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    // AddKey returns null for flags other than 2 and 4, but those have a record size of 0 and
    // leave above when there are keys, so the result can be used directly here.
    if (!track->AddKey()->Read(stream, target_count)) return;
  }
  track->SortKeys();
  m_track = std::move(track);
}

// The base class resolves its links first because Load also read them first; the targets then
// follow in slot order.
void MorphVeldController::Link(Stream& stream, StreamLink& link) {
  VeldController::Link(stream, link);
  for (RefPtr<SmartVector3fDataContainer>& target : m_targets) {
    target = stream.ResolveLink<SmartVector3fDataContainer>(link);
  }
}

Object* MorphVeldController::GetHeld(int index) const {
  if (index < 0 || index >= GetHeldCount()) return nullptr;
  return m_targets[static_cast<std::size_t>(index)].Get();
}

// Empties the slot without removing it. Erasing it would shift the later targets, and the keys
// that name them by index or by weight position would then mean other targets.
void MorphVeldController::DropHeld(int index) {
  if (index >= 0 && index < GetHeldCount()) m_targets[static_cast<std::size_t>(index)] = nullptr;
}

// Targets are registered only when the base class reports true, so a false result from it ends the
// walk at this object.
bool MorphVeldController::Register(Stream& stream) {
  if (!VeldController::Register(stream)) return false;
  for (const RefPtr<SmartVector3fDataContainer>& target : m_targets) {
    if (target) target->Register(stream);
  }
  return true;
}

void MorphVeldController::Save(Stream& stream) const {
  VeldController::Save(stream);
  stream.Write(static_cast<uint8_t>(m_keys ? 1 : 0));
  if (m_keys) {
    stream.Write(static_cast<int32_t>(m_keys->size()));
    for (const RawKey& key : *m_keys) {
      for (float v : key.shape) stream.Write(v);
      stream.Write(key.time);
      stream.Write(static_cast<int32_t>(key.weights.size()));
      for (float w : key.weights) stream.Write(w);
    }
  }
  const auto target_count = static_cast<int32_t>(m_targets.size());
  stream.Write(target_count);
  for (const RefPtr<SmartVector3fDataContainer>& target : m_targets) stream.WriteLink(target.Get());
  // A track of a kind without key records is written without its keys.
  const bool keyed = m_track && (m_track->GetFlags() == MorphKeyTrack::FLAG_TARGETS ||
                                 m_track->GetFlags() == MorphKeyTrack::FLAG_WEIGHTS);
  stream.Write(static_cast<uint8_t>(m_track ? 1 : 0));
  if (!m_track) return;
  stream.Write(static_cast<uint8_t>(m_track->GetFlags()));
  stream.Write(static_cast<uint8_t>(m_track->GetOrtBefore()));
  stream.Write(static_cast<uint8_t>(m_track->GetOrtAfter()));
  // A track of another kind gets a count of 0, which Load accepts; a positive count with such
  // flags would make Load fail the stream.
  stream.Write(static_cast<int32_t>(keyed ? m_track->GetKeyCount() : 0));
  if (!keyed) return;
  for (int i = 0; i < m_track->GetKeyCount(); ++i) m_track->GetKey(i)->Write(stream, target_count);
}

// Adds up what Save writes. Two raw keys with 3 weights each give 1 + 4 + 2 * (36 + 12) = 101
// bytes, and 3 targets with the track flag give 4 + 12 + 1 = 17, so without a track the total is
// 118 above the base class.
int MorphVeldController::GetStreamSize() const {
  int size = VeldController::GetStreamSize() + 1;
  if (m_keys) {
    size += 4;
    for (const RawKey& key : *m_keys) size += static_cast<int>(kRawKeyFixedSize + 4 * key.weights.size());
  }
  const auto target_count = static_cast<int>(m_targets.size());
  size += 4 + 4 * target_count + 1;
  if (m_track) {
    // Three header bytes and the 4-byte key count.
    size += 7;
    const bool keyed =
        m_track->GetFlags() == MorphKeyTrack::FLAG_TARGETS || m_track->GetFlags() == MorphKeyTrack::FLAG_WEIGHTS;
    for (int i = 0; keyed && i < m_track->GetKeyCount(); ++i) {
      size += m_track->GetKey(i)->GetRecordSize(target_count);
    }
  }
  return size;
}

int MorphVeldController::GetMemorySize() const {
  int size = VeldController::GetMemorySize() + 40;
  if (m_keys) {
    for (const RawKey& key : *m_keys) size += static_cast<int>(sizeof(RawKey) + 4 * key.weights.size());
  }
  if (m_track) size += m_track->GetMemorySize();
  return size + static_cast<int>(sizeof(void*) * m_targets.size());
}

StringTree* MorphVeldController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatInt("raw key count =", m_keys ? static_cast<int>(m_keys->size()) : 0));
  tree->AddString(FormatInt("veld key count =", m_track ? m_track->GetKeyCount() : 0));
  tree->AddChild(VeldController::BuildStringTree(true));
  return tree;
}

int MorphVeldController::SaveHostData(ChunkWriterC&) {
  return 0;
}
int MorphVeldController::LoadHostData(ChunkReaderC&) {
  return 0;
}
int MorphVeldController::ExportHostParameters(PlayerContext*) {
  return 0;
}
void MorphVeldController::CollectHostFiles(std::vector<FileHandleC*>&) {}

// Returns 1 only when there is a host link and raw keys but BuildKeyTrack found no time base to
// convert them with; otherwise 0.
int MorphVeldController::ResolveHostFiles(PlayerContext*) {
  if (GetHostLink() && m_keys && BuildKeyTrack() == 0) return 1;
  return 0;
}

ParamC* MorphVeldController::BuildHostParameter() {
  BuildKeyTrack();
  return nullptr;
}

// Drops the old track before anything is checked, so a return of 0 leaves the controller without a
// track and Update then does nothing. The raw keys are only read, which allows the track to be
// built again later.
int MorphVeldController::BuildKeyTrack() {
  m_track.reset();
  if (!m_keys) return 0;
  if (m_keys->empty()) return 1;
  const PlayerContext* context = current_player_context();
  if (context == nullptr || context->time_base == nullptr) return 0;
  const TimeBaseC& time_base = *context->time_base;
  auto track = std::make_unique<MorphKeyTrack>();
  track->SetFlags(GetHostKeyFlags());
  const int before = GetOutOfRangeType(ORT_BEFORE);
  const int after = GetOutOfRangeType(ORT_AFTER);
  // A type outside 0 to 3 is ignored and the track keeps its default of 1.
  if (before >= 0 && before <= 3) track->SetOrtBefore(before);
  if (after >= 0 && after <= 3) track->SetOrtAfter(after);
  // The timing check reads the key times only.
  VeldKeyList times(4, m_keys->size());
  for (std::size_t i = 0; i < m_keys->size(); ++i) times.SetFloat(static_cast<int>(i), 0, (*m_keys)[i].time);
  // If the timing check fails, the new track is still installed but holds no keys, and the result
  // is still 1.
  if (CheckTimingSync(&times)) {
    for (const RawKey& raw : *m_keys) {
      // A target key needs the weight that names its target.
      if (track->GetFlags() == MorphKeyTrack::FLAG_TARGETS && raw.weights.empty()) continue;
      MorphKey* key = track->AddKey();
      if (key == nullptr) continue;
      // The seconds are scaled to units of 1/65536 second, and the second argument tells the time
      // base that scale: 0.5 s is passed as 32768 out of 65536.
      key->SetTime(ticks_from_double(time_base.convert_to_ticks(static_cast<double>(raw.time) * 65536.0, 65536.0)));
      // Shape parameters are numbered from 1 while the array starts at 0, so parameter 1 takes
      // shape[0].
      for (int p = 1; p <= MorphKey::SHAPE_COUNT; ++p) key->SetShape(p, raw.shape[p - 1]);
      if (auto* target_key = dynamic_cast<MorphTargetKey*>(key)) {
        // In a target key the first weight is really the target's index, stored as a float: 2.0
        // names target 2. Keys without weights were skipped above, so front() has a value to read.
        target_key->SetTarget(saturate_to_int(raw.weights.front()));
      } else if (auto* weight_key = dynamic_cast<MorphWeightKey*>(key)) {
        weight_key->GetWeights() = raw.weights;
      }
    }
    // Raw keys may come in any time order, while the track is kept sorted by time.
    track->SortKeys();
    track->Prepare();
  }
  m_track = std::move(track);
  return 1;
}

// Does nothing without a host link, a track or a Geometry as the controlled object. The time goes
// from seconds to ticks and then through the out-of-range rule before the track sees it. The
// result is false in every case, including after vertices were written.
bool MorphVeldController::Update(float time) {
  if (!GetHostLink() || !m_track) return false;
  const int ticks = SecondsToTicks(time);
  Object* object = GetObject();
  Geometry* geometry = object != nullptr ? object->CastTo<Geometry>() : nullptr;
  if (geometry == nullptr) return false;
  // Moved vertices leave the normals to be rebuilt once, when next read.
  if (m_track->Evaluate(m_targets, *geometry, ApplyOutOfRange(ticks)) > 0) geometry->MarkNormalsStale();
  return false;
}

std::size_t MorphVeldController::GetUpdateWork() const {
  const std::size_t raw = m_keys ? m_keys->size() : 0;
  const std::size_t built = m_track ? static_cast<std::size_t>(m_track->GetKeyCount()) : 0;
  // The larger of the two lists counts, since the track can hold fewer keys than the raw list when
  // keys were skipped: 10 raw and 8 built keys give 11.
  return 1 + std::max(raw, built);
}

// Takes the range from the raw keys, not the track, and scans them all because they need not be
// sorted: times 2, 0.5 and 1 give 0.5 to 2. Without keys the range is 0 to 0.
void MorphVeldController::UpdateTimeRange() {
  if (!m_keys || m_keys->empty()) {
    SetMinTime(0.0f);
    SetMaxTime(0.0f);
    return;
  }
  float lo = m_keys->front().time;
  float hi = lo;
  for (const RawKey& key : *m_keys) {
    lo = std::min(lo, key.time);
    hi = std::max(hi, key.time);
  }
  SetMinTime(lo);
  SetMaxTime(hi);
}
