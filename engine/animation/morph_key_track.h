#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/animation/morph_key.h"
#include "engine/foundation/ref_ptr.h"

class ChunkReaderC;
class ChunkWriterC;
class Geometry;
class SmartVector3fDataContainer;

// Morph keys at tick times, kept sorted. Flags 2: each key names a target and
// the track blends the named targets; flags 4: each key holds a weight per
// target and the track blends the weights, then sums the targets weighted.
// Two keys blend linearly, more through a cubic Hermite curve.
class MorphKeyTrack {
 public:
  static constexpr int FLAG_TARGETS = 2;
  static constexpr int FLAG_WEIGHTS = 4;
  static constexpr uint32_t CHUNK_HEADER = 0x1000;
  static constexpr uint32_t CHUNK_KEYS = 0x2000;

  using Targets = std::vector<RefPtr<SmartVector3fDataContainer>>;

  // One key's share of the blended value.
  struct Entry {
    int key;
    float coefficient;
  };

  int GetKeyCount() const { return static_cast<int>(m_keys.size()); }
  MorphKey* GetKey(int index) const;
  std::unique_ptr<MorphKey> RemoveKey(int index);
  // A zeroed key of the class the flags call for; null (no key) for other flags.
  MorphKey* AddKey();
  void SetOrtBefore(int type) { m_ort_before = type; }
  void SetOrtAfter(int type) { m_ort_after = type; }
  int GetOrtBefore() const { return m_ort_before; }
  int GetOrtAfter() const { return m_ort_after; }
  int32_t GetStartTime() const;
  int32_t GetEndTime() const;
  void SortKeys();
  void Prepare() {}
  void SetFlags(int flags) { m_flags = flags; }
  int GetFlags() const { return m_flags; }

  // The keys' shares at t (at most four entries; none without keys).
  std::vector<Entry> ComputeEntries(int32_t t) const;
  // Writes the blended positions into the geometry's vertices; the number of
  // vertices written. Targets that are missing or too short write nothing.
  int Evaluate(const Targets& targets, Geometry& geometry, int32_t t) const;

  int SaveHost(ChunkWriterC& writer, int target_count) const;
  // Skips unknown chunks; sorts; the reader's error code, else 0.
  int LoadHost(ChunkReaderC& reader, int target_count);
  int GetMemorySize() const;

 private:
  int EvaluateTargets(const Targets& targets, Geometry& geometry, int32_t t) const;
  int EvaluateWeights(const Targets& targets, Geometry& geometry, int32_t t) const;

  std::vector<std::unique_ptr<MorphKey>> m_keys;
  int m_ort_before = 1;
  int m_ort_after = 1;
  int m_flags = FLAG_WEIGHTS;
};
