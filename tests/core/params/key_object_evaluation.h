/*
 * Turns a time into a pair of neighbouring keys and blends their values, keeping nothing between
 * calls. The constructor borrows the key pointers and copies the range types, value count and
 * kind, so an edited key is seen at once, while a key added or removed needs a new object. In
 * evaluate(), range_key() wraps or pins the time, upper_key() finds the segment, and ease() bends
 * the position before a linear or cubic blend. The keys must outlive the object.
 */
#pragma once
// Evaluation of a numeric controller as it ran before flat key tables: a
// binary search over the key objects, then the segment's interpolation read
// from the two key objects. Tests hold the tables to its bits and the
// benchmark times against it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/params/anim_controller.h"
#include "core/params/spline_key.h"

class KeyObjectEvaluationC {
 public:
  // The controller's keys and settings as they stand now.
  explicit KeyObjectEvaluationC(const AnimControllerC& controller)
      : m_start_ort(controller.get_start_ort()),
        m_end_ort(controller.get_end_ort()),
        m_value_count(controller.get_value_count()),
        m_kind(controller.get_kind()) {
    for (int i = 0; i < controller.get_key_count(); ++i) m_keys.push_back(controller.get_key(i));
  }

  // The buffer needs room for the clamped value count. Values a key does not supply stay 0 from
  // the fill, as do all of them without keys or for a file controller.
  void evaluate(float* values, int32_t time) const {
    const int count = std::clamp(m_value_count, 0, AnimControllerC::MAX_VALUE_COUNT);
    std::fill_n(values, count, 0.0f);
    if (m_keys.empty() || m_kind == AnimControllerC::KIND_FILE) return;

    auto copy_values = [&](const KeyC* key) {
      const SplineKeyC* spline = const_cast<KeyC*>(key)->as_spline_key();
      if (spline == nullptr) return;
      std::copy_n(spline->values(), std::min(count, spline->get_value_count()), values);
    };

    if (m_keys.size() == 1) {
      copy_values(m_keys.front());
      return;
    }
    int32_t t = time;
    const int edge = range_key(&t);
    if (edge >= 0) {
      copy_values(m_keys[static_cast<std::size_t>(edge)]);
      return;
    }
    const int i = upper_key(t);
    if (i <= 0 || i >= static_cast<int>(m_keys.size())) {
      copy_values(m_keys[i <= 0 ? 0 : m_keys.size() - 1]);
      return;
    }
    // The time is now strictly between the first and last key times, so the search gives an index
    // from 1 to size - 1 and both neighbours exist. Among keys sharing a time, k0 is the last.
    const KeyC* k0 = m_keys[static_cast<std::size_t>(i - 1)];
    const KeyC* k1 = m_keys[static_cast<std::size_t>(i)];
    const std::int64_t t0 = k0->get_time();
    const std::int64_t t1 = k1->get_time();
    if ((k0->get_flags() & KeyC::FLAG_HOLD) != 0 || t1 <= t0) {
      copy_values(k0);
      return;
    }
    const SplineKeyC* s0 = const_cast<KeyC*>(k0)->as_spline_key();
    const SplineKeyC* s1 = const_cast<KeyC*>(k1)->as_spline_key();
    if (s0 == nullptr || s1 == nullptr) {
      copy_values(k0);
      return;
    }
    const int used = std::min({count, s0->get_value_count(), s1->get_value_count()});
    const float u = float(std::int64_t(t) - t0) / float(t1 - t0);
    const float s = ease(u, s0->get_ease_from(), s1->get_ease_to());
    const int f0 = k0->get_flags();
    const int f1 = k1->get_flags();
    const float* p0 = s0->values();
    const float* p1 = s1->values();
    // A straight segment needs the linear flag on its left key and linear or hold on its right;
    // linear beside smooth still takes the cubic.
    if ((f0 & KeyC::FLAG_LINEAR) != 0 && (f1 & (KeyC::FLAG_LINEAR | KeyC::FLAG_HOLD)) != 0) {
      for (int j = 0; j < used; ++j) values[j] = p0[j] + s * (p1[j] - p0[j]);
      return;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Cubic Hermite weights: at s = 0.5 they are h00 = h01 = 0.5, h10 = 0.125 and h11 = -0.125.
    // The tangents are per segment, not per time unit.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    const float* out0 = s0->out_tangent();
    const float* in1 = s1->in_tangent();
    for (int j = 0; j < used; ++j) values[j] = h00 * p0[j] + h01 * p1[j] + h10 * out0[j] + h11 * in1[j];
  }

 private:
  // Speeds up over the first a of the segment, runs evenly, then slows over the last b. With a =
  // 0.5 and b = 0.25, k is 0.8 and u = 0.5 gives 0.4. The early return for u = 1 also keeps b = 0
  // away from the division by b.
  static float ease(float u, float a, float b) {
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

  // Answers the key whose values apply directly, or -1 with the wrapped time stored. For keys from
  // 0 to 100 that repeat, -30 becomes 70 and 230 becomes 30, while 100 itself becomes 0 and gives
  // the first key. The sums are 64-bit because a span between int32 extremes would overflow.
  int range_key(int32_t* time) const {
    const int n = static_cast<int>(m_keys.size());
    const std::int64_t first = m_keys.front()->get_time();
    const std::int64_t last = m_keys.back()->get_time();
    const std::int64_t span = last - first;
    std::int64_t t = *time;
    const auto wraps = [](int ort) { return ort == AnimControllerC::ORT_REPEAT || ort == AnimControllerC::ORT_LOOP; };
    if (t < first) {
      if (!wraps(m_start_ort) || span <= 0) return 0;
      t = last + (t - first) % span;
    } else if (t >= last) {
      if (!wraps(m_end_ort) || span <= 0) return n - 1;
      t = first + (t - first) % span;
    }
    *time = static_cast<int32_t>(t);
    if (t <= first) return 0;
    if (t >= last) return n - 1;
    return -1;
  }

  int upper_key(int32_t time) const {
    const auto it = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                     [](int32_t t, const KeyC* key) { return t < key->get_time(); });
    return static_cast<int>(it - m_keys.begin());
  }

  std::vector<KeyC*> m_keys;
  int m_start_ort;
  int m_end_ort;
  int m_value_count;
  int m_kind;
};
