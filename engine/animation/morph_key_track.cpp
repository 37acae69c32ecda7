/*
 * Holds the keys of one morph track and writes blended vertices into a Geometry. Evaluate chooses
 * by m_flags; both paths ask ComputeEntries which keys count at a time and how much, then sum
 * target vertices with those coefficients. The same flags decide which key class AddKey creates,
 * and the casts during evaluation depend on that match. ComputeEntries expects keys in ascending
 * time order, which SortKeys provides and LoadHost restores after reading.
 */
#include "engine/animation/morph_key_track.h"

#include <algorithm>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/smart_vector3f_data_container.h"

MorphKey* MorphKeyTrack::GetKey(int index) const {
  return index >= 0 && index < GetKeyCount() ? m_keys[static_cast<std::size_t>(index)].get() : nullptr;
}

std::unique_ptr<MorphKey> MorphKeyTrack::RemoveKey(int index) {
  if (index < 0 || index >= GetKeyCount()) return nullptr;
  // The key is moved out before the erase, which would otherwise destroy it; the caller then owns
  // it.
  std::unique_ptr<MorphKey> key = std::move(m_keys[static_cast<std::size_t>(index)]);
  m_keys.erase(m_keys.begin() + index);
  return key;
}

// The track keeps ownership of the returned key. Flags of neither kind add nothing and return
// null.
MorphKey* MorphKeyTrack::AddKey() {
  if (m_flags == FLAG_TARGETS) {
    m_keys.push_back(std::make_unique<MorphTargetKey>());
  } else if (m_flags == FLAG_WEIGHTS) {
    m_keys.push_back(std::make_unique<MorphWeightKey>());
  } else {
    return nullptr;
  }
  return m_keys.back().get();
}

int32_t MorphKeyTrack::GetStartTime() const {
  // The front key is the earliest only while the keys are sorted.
  return m_keys.empty() ? 0 : m_keys.front()->GetTime();
}

int32_t MorphKeyTrack::GetEndTime() const {
  return m_keys.empty() ? 0 : m_keys.back()->GetTime();
}

void MorphKeyTrack::SortKeys() {
  // Keys with equal times keep the order in which they were added.
  std::stable_sort(m_keys.begin(), m_keys.end(),
                   [](const std::unique_ptr<MorphKey>& a, const std::unique_ptr<MorphKey>& b) {
                     return a->GetTime() < b->GetTime();
                   });
}

// Returns key indices with blend coefficients. Apart from rounding, the coefficients add up to 1
// in each case, so a vertex that is the same in all the keys involved does not move. Times before
// the first key or after the last hold that key.
std::vector<MorphKeyTrack::Entry> MorphKeyTrack::ComputeEntries(int32_t t) const {
  const int count = GetKeyCount();
  if (count == 0) return {};
  if (count == 1 || t < m_keys[0]->GetTime()) return {{0, 1.0f}};
  // The last key whose time is below t (0 when t is the first key's time).
  int index = 0;
  while (index + 1 < count && m_keys[static_cast<std::size_t>(index) + 1]->GetTime() < t) ++index;
  if (index == count - 1) return {{index, 1.0f}};
  const int prev = index;
  const int next = index + 1;
  // The 64-bit values keep the differences below from overflowing when the times lie far apart.
  const int64_t tp = m_keys[prev]->GetTime();
  const int64_t tn = m_keys[next]->GetTime();
  // Two leading keys with the same time, asked for at that time, would divide by zero; 0 selects
  // the first of them.
  const float f = tn == tp ? 0.0f : static_cast<float>(static_cast<double>(t - tp) / static_cast<double>(tn - tp));
  if (f == 0.0f) return {{prev, 1.0f}};
  // Two keys blend in a straight line: with times 0 and 100, t = 25 gives 0.75 and 0.25.
  if (count == 2) return {{prev, 1.0f - f}, {next, f}};
  const float f2 = f * f;
  const float f3 = f2 * f;
  // Cubic Hermite weights: h00 and h01 belong to the two key values, h10 and h11 to the tangents.
  // At f = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
  const float h00 = 2 * f3 - 3 * f2 + 1;
  const float h01 = 3 * f2 - 2 * f3;
  const float h10 = f3 - 2 * f2 + f;
  const float h11 = f3 - f2;
  const MorphKey& kp = *m_keys[prev];
  const MorphKey& kn = *m_keys[next];
  if (prev > 0) {
    const float a = kp.GetShape(6);
    const float b = kp.GetShape(7);
    if (next != count - 1) {
      const float c = kn.GetShape(4);
      const float d = kn.GetShape(5);
      // Each tangent is a weighted sum of the steps to the neighbouring keys, which is why four
      // keys take part.
      return {{prev - 1, -a * h10},
              {prev, h00 + (a - b) * h10 - c * h11},
              {next, h01 + b * h10 + (c - d) * h11},
              {next + 1, d * h11}};
    }
    // The last segment has no key after next, so the end tangent is (1 - tension) / 2 times three
    // times the step from prev to next less prev's tangent. e carries that share, and g is what
    // remains for prev's own tangent.
    const float e = (1.0f - kn.GetShape(1)) * h11 / 2.0f;
    const float g = h10 - e;
    return {{prev - 1, -g * a}, {prev, g * (a - b) + h00 - 3 * e}, {next, 3 * e + g * b + h01}};
  }
  // The first segment mirrors the last one, deriving the start tangent from prev's tension. Key 2
  // exists, because counts of 1 and 2 have returned above.
  const float e = (1.0f - kp.GetShape(1)) * h10 / 2.0f;
  const float g = h11 - e;
  const float c = kn.GetShape(4);
  const float d = kn.GetShape(5);
  return {{0, h00 - 3 * e - g * c}, {1, 3 * e + g * (c - d) + h01}, {2, g * d}};
}

int MorphKeyTrack::Evaluate(const Targets& targets, Geometry& geometry, int32_t t) const {
  if (m_flags == FLAG_TARGETS) return EvaluateTargets(targets, geometry, t);
  if (m_flags == FLAG_WEIGHTS) return EvaluateWeights(targets, geometry, t);
  return 0;
}

int MorphKeyTrack::EvaluateTargets(const Targets& targets, Geometry& geometry, int32_t t) const {
  const std::vector<Entry> entries = ComputeEntries(t);
  SmartVector3fDataContainer* vertices = geometry.GetVertices();
  if (entries.empty() || vertices == nullptr) return 0;
  // Bounded by the geometry's own container and every named target.
  auto count = static_cast<std::size_t>(std::max(0, geometry.GetReadableVertexCount()));
  std::vector<const std::vector<Vector3>*> sources;
  for (const Entry& entry : entries) {
    const auto* key = static_cast<const MorphTargetKey*>(m_keys[static_cast<std::size_t>(entry.key)].get());
    const int32_t target = key->GetTarget();
    // One missing or out-of-range target gives up the whole update before a vertex is written.
    if (target < 0 || static_cast<std::size_t>(target) >= targets.size() || !targets[target]) return 0;
    sources.push_back(&targets[target]->GetVector());
    // The shortest source sets the limit: 100 vertices with an 80-vertex target change the first
    // 80 and leave the rest as they were.
    count = std::min(count, sources.back()->size());
  }
  // The frame pays for every source read; without room nothing is written.
  if (!SceneBudget::Current()->TakeFrameWork(ChargeBytes(count, entries.size()))) return 0;
  std::vector<Vector3>& out = vertices->GetVector();
  for (std::size_t i = 0; i < count; ++i) {
    Vector3 p(0.0f, 0.0f, 0.0f);
    for (std::size_t e = 0; e < entries.size(); ++e) p = p + (*sources[e])[i] * entries[e].coefficient;
    out[i] = p;
  }
  return static_cast<int>(count);
}

int MorphKeyTrack::EvaluateWeights(const Targets& targets, Geometry& geometry, int32_t t) const {
  SmartVector3fDataContainer* vertices = geometry.GetVertices();
  if (targets.empty() || vertices == nullptr) return 0;
  std::vector<float> weights(targets.size(), 0.0f);
  const std::vector<Entry> entries = ComputeEntries(t);
  // Without keys the first target is shown at full weight.
  if (entries.empty()) weights[0] = 1.0f;
  for (const Entry& entry : entries) {
    const auto* key = static_cast<const MorphWeightKey*>(m_keys[static_cast<std::size_t>(entry.key)].get());
    const std::size_t n = std::min(weights.size(), key->GetWeights().size());
    // Weights are blended before any vertex is touched: key weights 0 and 1 with coefficients 0.75
    // and 0.25 give 0.25. Targets beyond a key's weights get nothing from it.
    for (std::size_t j = 0; j < n; ++j) weights[j] += entry.coefficient * key->GetWeights()[j];
  }
  const auto count = static_cast<std::size_t>(std::max(0, geometry.GetReadableVertexCount()));
  if (!SceneBudget::Current()->TakeFrameWork(ChargeBytes(count, targets.size()))) return 0;
  std::vector<Vector3>& out = vertices->GetVector();
  for (std::size_t i = 0; i < count; ++i) {
    Vector3 p(0.0f, 0.0f, 0.0f);
    for (std::size_t j = 0; j < targets.size(); ++j) {
      // A target shorter than the mesh takes no part.
      if (targets[j] && targets[j]->GetVector().size() >= count) p = p + targets[j]->GetVector()[i] * weights[j];
    }
    out[i] = p;
  }
  return static_cast<int>(count);
}

int MorphKeyTrack::GetMemorySize() const {
  int size = static_cast<int>(sizeof(MorphKeyTrack));
  for (const std::unique_ptr<MorphKey>& key : m_keys) size += key->GetMemorySize();
  return size;
}

int MorphKeyTrack::SaveHost(ChunkWriterC& writer, int target_count) const {
  // The header goes first because LoadHost needs the flags to know the size and class of the key
  // records.
  int error = writer.begin_chunk(CHUNK_HEADER, 1);
  error |= writer.write_u8(static_cast<uint8_t>(m_flags));
  error |= writer.write_u8(static_cast<uint8_t>(m_ort_before));
  error |= writer.write_u8(static_cast<uint8_t>(m_ort_after));
  error |= writer.end_chunk();
  error |= writer.begin_chunk(CHUNK_KEYS, 1);
  error |= writer.write_i32(static_cast<int32_t>(m_keys.size()));
  for (const std::unique_ptr<MorphKey>& key : m_keys) error |= key->WriteHost(writer, target_count);
  error |= writer.end_chunk();
  return error;
}

int MorphKeyTrack::LoadHost(ChunkReaderC& reader, int target_count) {
  int error = 0;
  // Chunks with another id or version, or too small a size, are closed without being read.
  while (error == 0 && reader.open_chunk() == 0) {
    const uint32_t id = reader.get_chunk_id();
    const uint32_t size = reader.get_chunk_size();
    if (id == CHUNK_HEADER && reader.get_chunk_version() == 1 && size >= 3) {
      uint8_t bytes[3] = {0, 0, 0};
      error = reader.read(bytes, sizeof bytes);
      m_flags = bytes[0];
      m_ort_before = bytes[1];
      m_ort_after = bytes[2];
    } else if (id == CHUNK_KEYS && reader.get_chunk_version() == 1 && size >= 4) {
      int32_t count = 0;
      error = reader.read_i32(count);
      m_keys.clear();
      // With 3 targets a weight record takes 32 + 12 = 44 bytes, so a 224-byte chunk holds at most
      // (224 - 4) / 44 = 5 keys.
      const std::size_t record = m_flags == FLAG_TARGETS   ? MorphKey::RECORD_SIZE + 4u
                                 : m_flags == FLAG_WEIGHTS ? MorphKey::RECORD_SIZE + 4u * std::max(0, target_count)
                                                           : 0u;
      // The count is bounded by the chunk's own bytes; other flags hold no key.
      if (error == 0 &&
          (count < 0 || (count > 0 && (record == 0 || static_cast<std::size_t>(count) > (size - 4u) / record)))) {
        error = 5;
      }
      // AddKey cannot return null here, since a positive count with other flags has already set an
      // error.
      for (int32_t i = 0; error == 0 && i < count; ++i) error = AddKey()->ReadHost(reader, target_count);
    }
    const int closed = reader.close_chunk();
    // A close result of 1 is accepted like 0, and an earlier read error is not replaced.
    if (error == 0 && closed != 0 && closed != 1) error = closed;
  }
  // Runs after an error too, so the keys read up to that point are also in time order.
  SortKeys();
  return error;
}
