#pragma once
// Flat copies of what evaluation reads of a key list: the key times, the
// values of the first and the last key, and for each segment between two
// neighbouring keys how it interpolates with the values, tangents and ease
// it uses. A lookup then searches one array of times and reads one segment
// record, visiting no key object.
//
// The segment operations are shared with evaluation straight from the key
// objects, so that both give the same bits.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class KeyC;
class SplineKeyC;

class KeyTableC {
 public:
  // Values a segment holds per key (the controller's evaluation buffer).
  static constexpr int MAX_VALUES = 4;

  // How a segment gives its values.
  static constexpr std::int32_t MODE_COPY = 0;    // the first key's values
  static constexpr std::int32_t MODE_LINEAR = 1;  // a straight line
  static constexpr std::int32_t MODE_SMOOTH = 2;  // a cubic Hermite curve

  // One value of a segment: both keys' values, the first key's outgoing and
  // the second key's incoming tangent.
  struct PartC {
    float p0 = 0.0f;
    float p1 = 0.0f;
    float out0 = 0.0f;
    float in1 = 0.0f;
  };
  // A segment with its first value's part; the parts of further values lie
  // elsewhere. Half a cache line.
  struct alignas(32) SegmentC {
    std::int32_t mode = MODE_COPY;
    // Values written: MODE_COPY copies the first key's values (0 when it is
    // not a spline key), the others interpolate those both keys hold.
    std::int32_t count = 0;
    float ease_from = 0.0f;  // of the first key
    float ease_to = 0.0f;    // of the second key
    PartC first;
  };

  // The segment from k0 to k1 for count values (at most MAX_VALUES); the
  // parts of values 1 on go to more_parts.
  static SegmentC make_segment(const KeyC* k0, const KeyC* k1, int count, PartC* more_parts);
  // The segment's values at time t, t0 <= t < t1 for the interpolating
  // modes; more_parts as make_segment gave them.
  static void evaluate_segment(const SegmentC& segment, const PartC* more_parts, std::int64_t t0, std::int64_t t1,
                               std::int32_t t, float* values);
  // Copies min(count, its value count) values of a spline key; nothing for
  // other keys. Answers the number copied.
  static int copy_key_values(const KeyC* key, int count, float* values);

  // Takes the keys as they stand, count values each (at most MAX_VALUES);
  // with segments false only the times.
  void build(const std::vector<KeyC*>& keys, int count, bool segments);
  void clear();

  std::size_t size() const { return m_size; }
  // Whether the times never decrease (a search needs that).
  bool ascending() const { return m_ascending; }
  std::int32_t time(std::size_t i) const { return m_search[i / BLOCK].times[i % BLOCK]; }
  // Index of the first time greater than time (the times ascending). The
  // answer of the last search and the one after it are tried first.
  std::size_t upper_bound(std::int32_t time) const;
  // The values of the first (last false) or the last key.
  void copy_end_values(bool last, float* values) const;
  // Segment i (from key i to key i + 1) at time t.
  void evaluate(std::size_t i, std::int32_t t, float* values) const;

 private:
  static constexpr std::size_t BLOCK = 16;
  static constexpr std::size_t TOP_BLOCKS = 4;

  // Whether index i is the upper bound of the time: time(i - 1) <= t <
  // time(i) as one unsigned comparison, so that a miss costs no
  // mispredicted branch.
  bool bounds(std::size_t i, std::int32_t t) const {
    const std::size_t segment = i - 1;  // wraps for 0
    if (segment >= m_segment_count) return false;
    const std::int64_t from = time(segment);
    return std::uint64_t(std::int64_t(t) - from) < std::uint64_t(std::int64_t(time(i)) - from);
  }
  // Sixteen times, one cache line.
  struct alignas(64) BlockC {
    std::int32_t times[BLOCK];
  };
  // A level of the search: count times from block first on.
  struct LevelC {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  struct EndValuesC {
    int count = 0;
    float values[MAX_VALUES] = {};
  };

  // make_segment of the keys as spline keys (null: not one).
  static SegmentC spline_segment(const SplineKeyC* s0, const SplineKeyC* s1, int count, PartC* more_parts);
  std::size_t search(std::int32_t time) const;
  // How many of the block's times are not above the time.
  static std::uint32_t not_above(const BlockC& block, std::int32_t time);

  // The times (level 0), then every 16th of them (level 1), every 16th of
  // those, ... up to a level of at most TOP_BLOCKS blocks; each level padded
  // to whole blocks with the largest time. The search counts the times not
  // above the time in the whole top level, then within one block per level
  // below.
  std::vector<BlockC> m_search;
  std::vector<LevelC> m_levels;
  std::size_t m_top_blocks = 0;
  std::size_t m_size = 0;
  std::size_t m_segment_count = 0;  // m_size - 1, or 0 without keys
  std::vector<SegmentC> m_segments;
  // m_more_stride parts per segment: those of values 1 on.
  std::vector<PartC> m_more_parts;
  std::size_t m_more_stride = 0;
  EndValuesC m_first;
  EndValuesC m_last;
  bool m_ascending = true;
  // The last search's answer: playback asks times in order, mostly in the
  // same segment or the next. Atomic so that lookups stay safe to run side
  // by side.
  mutable std::atomic<std::size_t> m_last_found{0};
};

// The lookups run once per parameter per frame: they are inline, and the
// search and the segment always so.
#define SF_KEY_TABLE_HOT [[gnu::always_inline]] inline

namespace key_table_detail {

// ease(u, a, b) of the evaluation.
inline float ease(float u, float a, float b) {
  if (u == 0.0f || u == 1.0f) return u;
  const float sum = a + b;
  if (sum == 0.0f) return u;
  if (sum > 1.0f) {
    a = a / sum;
    b = b / sum;
  }
  const float k = 1.0f / (2.0f - a - b);
  if (u < a) return (k / a) * u * u;
  if (u < 1.0f - b) return k * (2.0f * u - a);
  return 1.0f - (k / b) * (1.0f - u) * (1.0f - u);
}

}  // namespace key_table_detail

SF_KEY_TABLE_HOT void KeyTableC::evaluate_segment(const SegmentC& segment, const PartC* more_parts, std::int64_t t0,
                                                  std::int64_t t1, std::int32_t t, float* values) {
  const int used = segment.count;
  const auto part = [&](int j) -> const PartC& { return j == 0 ? segment.first : more_parts[j - 1]; };
  if (segment.mode == MODE_COPY) {
    for (int j = 0; j < used; ++j) values[j] = part(j).p0;
    return;
  }
  const float u = float(std::int64_t(t) - t0) / float(t1 - t0);
  const float s = key_table_detail::ease(u, segment.ease_from, segment.ease_to);
  if (segment.mode == MODE_LINEAR) {
    for (int j = 0; j < used; ++j) values[j] = part(j).p0 + s * (part(j).p1 - part(j).p0);
    return;
  }
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h11 = s3 - s2;
  for (int j = 0; j < used; ++j) {
    const PartC& p = part(j);
    values[j] = h00 * p.p0 + h01 * p.p1 + h10 * p.out0 + h11 * p.in1;
  }
}

SF_KEY_TABLE_HOT std::size_t KeyTableC::upper_bound(std::int32_t time) const {
  const std::size_t last_found = m_last_found.load(std::memory_order_relaxed);
  if (bounds(last_found, time)) return last_found;
  if (bounds(last_found + 1, time)) {
    m_last_found.store(last_found + 1, std::memory_order_relaxed);
    return last_found + 1;
  }
  const std::size_t found = search(time);
  m_last_found.store(found, std::memory_order_relaxed);
  return found;
}

SF_KEY_TABLE_HOT std::uint32_t KeyTableC::not_above(const BlockC& block, std::int32_t time) {
  // A count rather than a halving: no branch on the comparisons, and the
  // sixteen compare side by side.
  std::uint32_t count = 0;
  for (std::size_t k = 0; k < BLOCK; ++k) count += block.times[k] <= time ? 1u : 0u;
  return count;
}

SF_KEY_TABLE_HOT std::size_t KeyTableC::search(std::int32_t time) const {
  if (m_size == 0) return 0;
  std::size_t l = m_levels.size() - 1;
  const LevelC& top = m_levels[l];
  std::size_t index = 0;
  for (std::size_t b = 0; b < m_top_blocks; ++b) index += not_above(m_search[top.first + b], time);
  // Padding counts only for the largest time; the level ends there.
  index = std::min(index, top.count);
  while (l-- > 0) {
    const LevelC& level = m_levels[l];
    // Entry j of a level is the first time of block j of the level below.
    const std::size_t block = index > 0 ? index - 1 : 0;
    index = std::min(block * BLOCK + not_above(m_search[level.first + block], time), level.count);
  }
  return index;
}

inline void KeyTableC::copy_end_values(bool last, float* values) const {
  const EndValuesC& end = last ? m_last : m_first;
  // At most four: a loop, not a call.
  for (int j = 0; j < MAX_VALUES; ++j) {
    if (j < end.count) values[j] = end.values[j];
  }
}

SF_KEY_TABLE_HOT void KeyTableC::evaluate(std::size_t i, std::int32_t t, float* values) const {
  evaluate_segment(m_segments[i], m_more_parts.data() + i * m_more_stride, time(i), time(i + 1), t, values);
}

#undef SF_KEY_TABLE_HOT
