/*
 * Flattens a list of keys into arrays that lookups can read without visiting the key objects.
 * build() copies the times into padded blocks, stacks coarser search levels on top, and then, if
 * asked, precomputes the end values and one record per pair of neighbouring keys. The table is a
 * snapshot: it must be built again after the keys change.
 */
#include "core/params/key_table.h"

#include <limits>

#include "core/params/spline_key.h"

namespace {

const SplineKeyC* spline_of(const KeyC* key) {
  return const_cast<KeyC*>(key)->as_spline_key();
}

}  // namespace

int KeyTableC::copy_key_values(const KeyC* key, int count, float* values) {
  const SplineKeyC* spline = spline_of(key);
  if (spline == nullptr) return 0;
  const int copied = std::min(count, spline->get_value_count());
  std::copy_n(spline->values(), copied, values);
  return copied;
}

KeyTableC::SegmentC KeyTableC::make_segment(const KeyC* k0, const KeyC* k1, int count, PartC* more_parts) {
  return spline_segment(spline_of(k0), spline_of(k1), count, more_parts);
}

// Without a first spline key the default segment is returned, which copies zero values, so
// evaluation leaves the output untouched.
KeyTableC::SegmentC KeyTableC::spline_segment(const SplineKeyC* s0, const SplineKeyC* s1, int count,
                                              PartC* more_parts) {
  SegmentC segment;
  if (s0 == nullptr) return segment;
  const auto part = [&](int j) -> PartC& { return j == 0 ? segment.first : more_parts[j - 1]; };
  const float* p0 = s0->values();
  // Besides hold keys, this catches a missing second spline key and times that do not increase.
  // Evaluation divides by t1 - t0, so an interpolating segment needs a positive length.
  if (s1 == nullptr || (s0->get_flags() & KeyC::FLAG_HOLD) != 0 || s1->get_time() <= s0->get_time()) {
    segment.count = std::min(count, s0->get_value_count());
    for (int j = 0; j < segment.count; ++j) part(j) = PartC{p0[j], 0.0f, 0.0f, 0.0f};
    return segment;
  }
  const int f0 = s0->get_flags();
  const int f1 = s1->get_flags();
  // The first key must be linear, but the second may be linear or hold, as its hold only affects
  // the segment after it. Any other pair uses the tangents.
  const bool linear = (f0 & KeyC::FLAG_LINEAR) != 0 && (f1 & (KeyC::FLAG_LINEAR | KeyC::FLAG_HOLD)) != 0;
  segment.mode = linear ? MODE_LINEAR : MODE_SMOOTH;
  segment.count = std::min({count, s0->get_value_count(), s1->get_value_count()});
  segment.ease_from = s0->get_ease_from();
  segment.ease_to = s1->get_ease_to();
  const float* p1 = s1->values();
  const float* out0 = s0->out_tangent();
  const float* in1 = s1->in_tangent();
  for (int j = 0; j < segment.count; ++j) part(j) = PartC{p0[j], p1[j], out0[j], in1[j]};
  return segment;
}

void KeyTableC::clear() {
  m_last_found.store(0, std::memory_order_relaxed);
  m_search.clear();
  m_levels.clear();
  m_top_blocks = 0;
  m_size = 0;
  m_segment_count = 0;
  m_segments.clear();
  m_more_parts.clear();
  m_more_stride = 0;
  m_first = EndValuesC();
  m_last = EndValuesC();
  m_ascending = true;
}

void KeyTableC::build(const std::vector<KeyC*>& keys, int count, bool segments) {
  clear();
  constexpr std::int32_t PAD = std::numeric_limits<std::int32_t>::max();
  const auto blocks_for = [](std::size_t n) { return (n + BLOCK - 1) / BLOCK; };
  const auto at = [this](std::size_t level_first, std::size_t i) -> std::int32_t& {
    return m_search[level_first + i / BLOCK].times[i % BLOCK];
  };
  BlockC padding;
  std::fill_n(padding.times, BLOCK, PAD);
  m_size = keys.size();
  m_segment_count = m_size > 0 ? m_size - 1 : 0;
  m_search.assign(blocks_for(m_size), padding);
  for (std::size_t i = 0; i < m_size; ++i) {
    at(0, i) = keys[i]->get_time();
    if (i > 0 && at(0, i) < at(0, i - 1)) m_ascending = false;
  }
  LevelC level{0, m_size};
  m_levels.push_back(level);
  // Adds levels until the top one fits in TOP_BLOCKS blocks. 100 keys fill 7 blocks; 100 is above
  // 64, so a level of 7 entries follows in block 7, holding the first time of each block below,
  // and the loop ends with one top block. Up to 64 keys need no extra level.
  while (level.count > TOP_BLOCKS * BLOCK) {
    const LevelC upper{m_search.size(), blocks_for(level.count)};
    m_search.resize(upper.first + blocks_for(upper.count), padding);
    for (std::size_t j = 0; j < upper.count; ++j) at(upper.first, j) = m_search[level.first + j].times[0];
    m_levels.push_back(upper);
    level = upper;
  }
  m_top_blocks = blocks_for(level.count);

  if (!segments || m_size == 0) return;
  count = std::clamp(count, 0, MAX_VALUES);
  m_first.count = copy_key_values(keys.front(), count, m_first.values);
  m_last.count = copy_key_values(keys.back(), count, m_last.values);
  if (m_size < 2) return;
  // Value 0 lives inside the segment record, so only the rest need room here. With count 4 the
  // stride is 3, and the parts of segment 2 start at index 6.
  m_more_stride = static_cast<std::size_t>(std::max(count - 1, 0));
  m_segments.resize(m_size - 1);
  m_more_parts.resize((m_size - 1) * m_more_stride);
  // Carried from one segment to the next, so the loop looks up each key's spline class once.
  const SplineKeyC* s0 = spline_of(keys[0]);
  for (std::size_t i = 0; i + 1 < m_size; ++i) {
    const SplineKeyC* s1 = spline_of(keys[i + 1]);
    m_segments[i] = spline_segment(s0, s1, count, m_more_parts.data() + i * m_more_stride);
    s0 = s1;
  }
}
