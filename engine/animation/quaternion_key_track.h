#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/animation/quaternion_key.h"

class ChunkReaderC;
class ChunkWriterC;

// Rotation keys at tick times, kept sorted, evaluated by spherical linear
// interpolation (flags 2) or by an eased squad spline with tension,
// continuity and bias (other flags). Out-of-range types 2 and 3 repeat the key
// range; 3 also joins the last key to the first for the tangents.
class QuaternionKeyTrack {
 public:
  static constexpr int FLAG_SLERP = 2;
  static constexpr uint32_t CHUNK_HEADER = 0x1000;
  static constexpr uint32_t CHUNK_KEYS = 0x2000;

  int GetKeyCount() const { return static_cast<int>(m_keys.size()); }
  QuaternionKey* GetKey(int index) const;
  // Takes the key out of the track and hands it over; null outside the range.
  std::unique_ptr<QuaternionKey> RemoveKey(int index);
  QuaternionKey* AddKey();
  void SetOrtBefore(int type) { m_ort_before = type; }
  void SetOrtAfter(int type) { m_ort_after = type; }
  int GetOrtBefore() const { return m_ort_before; }
  int GetOrtAfter() const { return m_ort_after; }
  int32_t GetStartTime() const;
  int32_t GetEndTime() const;
  void SortKeys();
  // Axis-angle forms and squad control points of every key.
  void Prepare();
  // The rotation at ticks; the identity without keys.
  Quaternion Evaluate(int32_t ticks) const;
  void SetFlags(int flags) { m_flags = flags; }
  int GetFlags() const { return m_flags; }

  // Header chunk (flags, before, after) and key chunk (count, records).
  int SaveHost(ChunkWriterC& writer) const;
  // Skips unknown chunks; sorts and prepares; the reader's error code, else 0.
  int LoadHost(ChunkReaderC& reader);

  // Eased parameter of t in [0, 1] for ease values a (out of the earlier key) and b (into the later one).
  static float EaseCurve(float t, float a, float b);
  // Squad control points of a key from its neighbours (either may be null).
  static void ComputeInnerQuaternions(QuaternionKey& key, const QuaternionKey* previous, const QuaternionKey* next);

 private:
  std::vector<std::unique_ptr<QuaternionKey>> m_keys;
  int m_ort_before = 1;
  int m_ort_after = 1;
  int m_flags = 4;
};
