/*
 * Checks that the flat key table answers exactly as the key objects do. One group compares the
 * table's own search with std::upper_bound; the rest compare a controller's evaluation with
 * KeyObjectEvaluationC through first_difference(), over the times that times_around() picks. The
 * edit tests share a pattern: build and prepare a controller, record its curve, change it, then
 * compare again. A table left stale by a change shows up as a difference there. The last test
 * covers file controllers, which choose a file instead of blending values.
 */
#include "core/params/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/document/file_handle.h"
#include "core/params/anim_controller.h"
#include "core/params/file_key.h"
#include "core/params/spline_key.h"
#include "tests/core/params/key_object_evaluation.h"
#include "tests/support/recording_undo.h"
#include "tests/support/wrapped_chunk.h"

namespace {

// A small deterministic generator.
class NumbersC {
 public:
  explicit NumbersC(unsigned seed) : m_seed(seed) {}
  // Answers a number from 0 to range - 1; range must not be 0. The low eight bits are dropped
  // because in a generator that wraps at a power of two they repeat after few steps. The same seed
  // gives the same numbers on each run.
  unsigned next(unsigned range) {
    m_seed = m_seed * 1103515245u + 12345u;
    return (m_seed >> 8) % range;
  }

 private:
  unsigned m_seed;
};

// Keys at the times, in that order, owned by the list.
class KeyListC {
 public:
  explicit KeyListC(const std::vector<std::int32_t>& times) {
    for (std::int32_t t : times) {
      SplineKeyC* key = SplineKeyC::create(1);
      key->set_time(t);
      m_keys.push_back(key);
    }
  }
  ~KeyListC() { key_list::release_all(m_keys); }
  // Copying is off because two lists holding the same pointers would both release them.
  KeyListC(const KeyListC&) = delete;
  KeyListC& operator=(const KeyListC&) = delete;
  const std::vector<KeyC*>& keys() const { return m_keys; }

 private:
  std::vector<KeyC*> m_keys;
};

// Sorted times of that count; with few distinct times many are equal, and
// extremes are taken in.
std::vector<std::int32_t> sorted_times(std::size_t count, unsigned distinct, unsigned seed) {
  NumbersC numbers(seed);
  std::vector<std::int32_t> times(count);
  // With three distinct values the times are -1000, -993 and -986, so a list of 5000 has long runs
  // of equal times, where the search must step past the whole run.
  for (auto& t : times) t = static_cast<std::int32_t>(numbers.next(distinct)) * 7 - 1000;
  // Lists of one or two keys keep their drawn times; longer ones start at the lowest int32 and end
  // at the highest, where a careless subtraction overflows.
  if (count > 2) {
    times[0] = INT32_MIN;
    times[count - 1] = INT32_MAX;
  }
  std::sort(times.begin(), times.end());
  return times;
}

TEST(KeyTableTest, SearchGivesTheUpperBoundForEverySizeAndOrderOfAsking) {
  // Besides the empty and tiny lists, the sizes sit at and just beside 16, 64 and 1024.
  for (std::size_t count :
       {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(15), std::size_t(16), std::size_t(17),
        std::size_t(64), std::size_t(65), std::size_t(1000), std::size_t(1024), std::size_t(1025), std::size_t(5000)}) {
    for (unsigned distinct : {3u, 100000u}) {
      const std::vector<std::int32_t> times = sorted_times(count, distinct, static_cast<unsigned>(count) + distinct);
      KeyListC keys(times);
      KeyTableC table;
      table.build(keys.keys(), 1, true);
      ASSERT_TRUE(table.ascending());
      ASSERT_EQ(table.size(), count);

      std::vector<std::int32_t> asked = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX, 0, -1000};
      for (std::int32_t t : times) {
        // Asks just before, at and just after each key, since the answer changes exactly at a
        // key's time. The extremes are not stepped past, because that would overflow.
        asked.insert(asked.end(), {t, t == INT32_MIN ? t : t - 1, t == INT32_MAX ? t : t + 1});
      }
      // At random, then in order (the last answer is tried first), then
      // backwards.
      NumbersC numbers(99);
      std::vector<std::int32_t> order = asked;
      // A Fisher-Yates shuffle with a fixed seed, so a failure comes back in the same order of
      // asking.
      for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[numbers.next(unsigned(i))]);
      std::vector<std::int32_t> ascending = asked;
      std::sort(ascending.begin(), ascending.end());
      order.insert(order.end(), ascending.begin(), ascending.end());
      order.insert(order.end(), ascending.rbegin(), ascending.rend());
      for (std::int32_t t : order) {
        // The expected answer is the number of keys at or before t: for times 3, 3, 9 it is 0 at
        // 2, 2 at 3 and 3 at 9.
        const std::size_t want = std::size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
        ASSERT_EQ(table.upper_bound(t), want) << "count " << count << " distinct " << distinct << " t " << t;
      }
    }
  }
}

TEST(KeyTableTest, UnsortedTimesAreReported) {
  KeyListC keys({5, 3, 9});
  KeyTableC table;
  table.build(keys.keys(), 1, true);
  EXPECT_FALSE(table.ascending());
  // Equal neighbours still count as ascending. The same table is built again, so the answer left
  // from the unsorted list must be replaced.
  KeyListC sorted({3, 3, 9});
  table.build(sorted.keys(), 1, true);
  EXPECT_TRUE(table.ascending());
}

// ---------------------------------------------------------------------------
// The controller against the search over the key objects, bit for bit.

bool same_bits(const float* a, const float* b, int count) {
  // Comparing bytes tells 0.0 from -0.0 and accepts a NaN with the same bits; == does neither.
  return std::memcmp(a, b, sizeof(float) * static_cast<std::size_t>(count)) == 0;
}

// Every kind of numeric controller with keys of every flag combination, at
// partly equal times, with ease; prepared.
ReleasablePtr<AnimControllerC> random_controller(int kind, int key_count, int start_ort, int end_ort, unsigned seed) {
  ReleasablePtr<AnimControllerC> c(AnimControllerC::create(kind));
  c->set_start_ort(start_ort);
  c->set_end_ort(end_ort);
  NumbersC numbers(seed);
  // The draw below picks from 0 to 6, so its range has to change along with the number of entries
  // here.
  const int flag_choices[] = {0,
                              KeyC::FLAG_SMOOTH,
                              KeyC::FLAG_LINEAR,
                              KeyC::FLAG_HOLD,
                              KeyC::FLAG_LINEAR | KeyC::FLAG_HOLD,
                              KeyC::FLAG_SMOOTH | KeyC::FLAG_LINEAR,
                              KeyC::FLAG_SMOOTH | KeyC::FLAG_HOLD};
  for (int k = 0; k < key_count; ++k) {
    // Few distinct times: some keys share one.
    KeyC* key = c->add_key(static_cast<std::int32_t>(numbers.next(unsigned(key_count) * 2 + 1)) * 50 - 500);
    SplineKeyC* spline = key->as_spline_key();
    float values[4];
    // Four values from -130 to 130 are drawn whatever the kind, so the array is filled for the
    // widest one and the later draws do not shift with the kind.
    for (float& v : values) v = static_cast<float>(numbers.next(20001)) * 0.013f - 130.0f;
    spline->set_values(values);
    spline->set_flags(flag_choices[numbers.next(7)]);
    // Each ease is 0, 0.3, 0.6, 0.9 or 1.2, so some segments have none and others have a pair
    // adding up to more than 1, which the evaluation scales down.
    spline->set_ease_to(static_cast<float>(numbers.next(5)) * 0.3f);
    spline->set_ease_from(static_cast<float>(numbers.next(5)) * 0.3f);
    spline->set_tension(static_cast<float>(numbers.next(5)) * 0.4f - 0.8f);
    spline->set_continuity(static_cast<float>(numbers.next(3)) * 0.5f - 0.5f);
    spline->set_bias(static_cast<float>(numbers.next(3)) * 0.5f - 0.5f);
  }
  // Sorting and preparing come last because the random times arrive in no order and the setters
  // above must be done before the controller prepares.
  c->sort_keys();
  c->prepare();
  return c;
}

// Times at, before and after every key, outside the range, the extremes,
// and a sweep in order.
std::vector<std::int32_t> times_around(const AnimControllerC& c) {
  std::vector<std::int32_t> times = {INT32_MIN, INT32_MIN + 1, -1000000, 0, 1000000, INT32_MAX - 1, INT32_MAX};
  for (int k = 0; k < c.get_key_count(); ++k) {
    const std::int32_t t = c.get_key(k)->get_time();
    // Keys must stay clear of the int32 extremes here, or t - 1 and t + 1 would overflow.
    times.insert(times.end(), {t - 1, t, t + 1});
  }
  // The step of 13 shares no factor with key spacings of 50 or 100, so the samples fall at
  // changing places within the segments. Going 700 past both ends reaches the wrapped or held
  // ranges.
  for (std::int32_t t = c.get_start_time() - 700; t <= c.get_end_time() + 700; t += 13) times.push_back(t);
  return times;
}

// Evaluation equals the key-object search at every time; answers the first
// time where it does not, as text, or an empty string.
std::string first_difference(const AnimControllerC& c, const std::vector<std::int32_t>& times) {
  // Built anew on each call, so it has the controller's present keys and settings even after keys
  // were added or removed.
  const KeyObjectEvaluationC reference(c);
  const int count = std::clamp(c.get_value_count(), 0, AnimControllerC::MAX_VALUE_COUNT);
  for (std::int32_t t : times) {
    // Both buffers start at -7 and all four floats are compared, so a value written beyond the
    // controller's value count is caught as well as a wrong one within it.
    float got[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    float want[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    c.evaluate(got, t);
    reference.evaluate(want, t);
    if (!same_bits(got, want, 4)) {
      // Shows only the first value of each side; the difference may lie in another.
      return "t " + std::to_string(t) + ": " + std::to_string(got[0]) + " against " + std::to_string(want[0]) + " (" +
             std::to_string(count) + " values)";
    }
  }
  return "";
}

// The curve at the times (value count floats each).
std::vector<float> curve(const AnimControllerC& c, const std::vector<std::int32_t>& times) {
  std::vector<float> out;
  for (std::int32_t t : times) {
    // Four floats are stored for each time whatever the value count, with 0 where the controller
    // writes nothing. Curves taken at the same times therefore have equal length, even across a
    // change of kind.
    float v[4] = {0, 0, 0, 0};
    c.evaluate(v, t);
    out.insert(out.end(), v, v + 4);
  }
  return out;
}

TEST(KeyTableTest, EvaluationKeepsTheBitsOfTheKeyObjectSearch) {
  const int kinds[] = {AnimControllerC::KIND_INT, AnimControllerC::KIND_FLOAT, AnimControllerC::KIND_VECTOR2,
                       AnimControllerC::KIND_VECTOR3, AnimControllerC::KIND_COLOR};
  // Hold, repeat, loop and an unknown type (holds).
  const int orts[] = {AnimControllerC::ORT_HOLD, AnimControllerC::ORT_REPEAT, AnimControllerC::ORT_LOOP, 9};
  for (int kind : kinds) {
    for (int key_count : {1, 2, 3, 17, 70, 300}) {
      for (int start_ort : orts) {
        for (int end_ort : orts) {
          // Depends only on the four numbers that the failure message prints, so a failing
          // controller can be built again from it.
          const unsigned seed = unsigned(kind * 1000 + key_count * 10 + start_ort * 3 + end_ort);
          auto c = random_controller(kind, key_count, start_ort, end_ort, seed);
          const std::string diff = first_difference(*c, times_around(*c));
          ASSERT_EQ(diff, "") << "kind " << kind << ", " << key_count << " keys, types " << start_ort << "/" << end_ort;
        }
      }
    }
  }
}

TEST(KeyTableTest, TwoKeysAtOneTimeAndOneKey) {
  // The cases aim at empty segments and at a span of 0. Two keys at 100 cannot wrap even when
  // repeating: times before 100 give the first key and the rest give the second. With keys at 0, 0
  // and 100 repeating, time 0 gives the first key, but time 1 blends from the second.
  struct Case {
    const char* what;
    std::vector<std::int32_t> times;
    int ort;
  } cases[] = {
      {"two keys at one time, holding", {100, 100}, AnimControllerC::ORT_HOLD},
      {"two keys at one time, repeating", {100, 100}, AnimControllerC::ORT_REPEAT},
      {"three keys, two sharing the last time", {0, 100, 100}, AnimControllerC::ORT_LOOP},
      {"three keys, two sharing the first time", {0, 0, 100}, AnimControllerC::ORT_REPEAT},
      {"one key", {40}, AnimControllerC::ORT_LOOP},
  };
  for (const Case& test : cases) {
    ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_VECTOR3));
    c->set_start_ort(test.ort);
    c->set_end_ort(test.ort);
    // Each key gets its own values (1, -1, 2, then 4, -4, 8, then 7, -7, 14), so picking the wrong
    // one of two keys at the same time changes the result.
    float v = 1.0f;
    for (std::int32_t t : test.times) {
      KeyC* key = c->add_key(t);
      const float values[3] = {v, -v, 2 * v};
      key->as_spline_key()->set_values(values);
      key->set_flags(KeyC::FLAG_SMOOTH);
      v += 3.0f;
    }
    c->prepare();
    EXPECT_EQ(first_difference(*c, times_around(*c)), "") << test.what;
  }
}

// Every way a key changes behind the controller's back (no sort, no
// prepare): evaluation follows the key objects as they stand.
TEST(KeyTableTest, KeyEditsAreSeenWithoutPreparingAgain) {
  // A key with values far from those in the list and a time before the list's first key at 0, as
  // source for the copy and restore cases.
  ReleasablePtr<SplineKeyC> other(SplineKeyC::create(3));
  const float other_values[3] = {55.0f, -55.0f, 5.0f};
  other->set_values(other_values);
  other->set_time(-400);
  other->set_flags(KeyC::FLAG_LINEAR);

  // The edits mostly touch keys 4 and 5, the ends of the segment from 400 to 500. Key 4 is linear
  // but key 5 is smooth, so that segment is cubic and its tangents count.
  struct Case {
    const char* what;
    std::function<void(AnimControllerC&)> edit;
  } cases[] = {
      {"time moved between its neighbours",
       [](AnimControllerC& c) {
         // Moves the key from 500 to (400 * 3 + 600) / 4 = 450, which keeps the list in order. The
         // next case moves it behind the last key instead, and the result must then match what the
         // binary search lands on in an unordered list.
         c.get_key(5)->set_time((c.get_key(4)->get_time() * 3 + c.get_key(6)->get_time()) / 4);
       }},
      {"time moved past its neighbours", [](AnimControllerC& c) { c.get_key(5)->set_time(c.get_end_time() + 30); }},
      {"values set",
       [](AnimControllerC& c) {
         const float values[3] = {9.0f, 8.0f, 7.0f};
         c.get_key(5)->as_spline_key()->set_values(values);
       }},
      {"value written through its pointer",
       [](AnimControllerC& c) { c.get_key(5)->as_spline_key()->values()[1] = 3.5f; }},
      {"incoming tangent set",
       [](AnimControllerC& c) {
         const float values[3] = {40.0f, 40.0f, 40.0f};
         c.get_key(5)->as_spline_key()->set_in_tangent(values);
       }},
      {"outgoing tangent written through its pointer",
       [](AnimControllerC& c) { c.get_key(4)->as_spline_key()->out_tangent()[0] = -40.0f; }},
      {"incoming tangent written through its pointer",
       [](AnimControllerC& c) { c.get_key(5)->as_spline_key()->in_tangent()[2] = 40.0f; }},
      {"outgoing tangent set",
       [](AnimControllerC& c) {
         const float values[3] = {-40.0f, 1.0f, 2.0f};
         c.get_key(4)->as_spline_key()->set_out_tangent(values);
       }},
      {"flags set to hold", [](AnimControllerC& c) { c.get_key(4)->set_flags(KeyC::FLAG_HOLD); }},
      {"hold flag added", [](AnimControllerC& c) { c.get_key(4)->add_flags(KeyC::FLAG_HOLD); }},
      {"linear flag dropped",
       [](AnimControllerC& c) {
         // Keys 3 and 4 are both linear, so dropping the flag turns the straight segment from 300
         // to 400 into a cubic one.
         for (int k = 0; k < c.get_key_count(); ++k) c.get_key(k)->del_flags(KeyC::FLAG_LINEAR);
       }},
      {"hold flag toggled", [](AnimControllerC& c) { c.get_key(4)->toggle_flags(KeyC::FLAG_HOLD); }},
      {"ease set",
       [](AnimControllerC& c) {
         // At time 450 the position in the segment becomes 0.4 instead of 0.5.
         c.get_key(4)->as_spline_key()->set_ease_from(0.5f);
         c.get_key(5)->as_spline_key()->set_ease_to(0.25f);
       }},
      {"copied from another key", [&](AnimControllerC& c) { c.get_key(5)->copy(other.get()); }},
      {"restored from another key", [&](AnimControllerC& c) { c.get_key(0)->restore(other.get()); }},
      {"key of the first time changed", [](AnimControllerC& c) { c.get_key(0)->set_time(c.get_start_time() - 300); }},
      {"key of the last time changed",
       [](AnimControllerC& c) {
         const float values[3] = {1e6f, 0.0f, 0.0f};
         c.get_key(c.get_key_count() - 1)->as_spline_key()->set_values(values);
       }},
  };
  for (const Case& test : cases) {
    // Each edit runs both with held and with wrapped ends, because a changed first or last key
    // also moves the wrapped times.
    for (int ort : {AnimControllerC::ORT_HOLD, AnimControllerC::ORT_REPEAT}) {
      ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_VECTOR3));
      c->set_start_ort(ort);
      c->set_end_ort(ort);
      // Enough keys for the controller to keep a table.
      for (int k = 0; k < 40; ++k) {
        KeyC* key = c->add_key(k * 100);
        const float values[3] = {float(k * k % 7), float(k % 3) - 1.0f, float(k)};
        key->as_spline_key()->set_values(values);
        // Keys 3 and 4 give one straight segment. Key 9 is linear between smooth neighbours, so
        // the segments on both its sides stay cubic.
        key->set_flags(k == 3 || k == 4 || k == 9 ? KeyC::FLAG_LINEAR : KeyC::FLAG_SMOOTH);
      }
      c->prepare();
      const std::vector<std::int32_t> times = times_around(*c);
      // Taking the curve here also makes the controller evaluate with the old keys, so anything it
      // remembers from them is in place before the edit.
      const std::vector<float> before = curve(*c, times);
      test.edit(*c);
      // The times are gathered again to surround a key that moved. The check after it uses the old
      // times on both sides, which proves that the edit had an effect; otherwise agreement with
      // the reference would say little.
      EXPECT_EQ(first_difference(*c, times_around(*c)), "") << test.what << ", type " << ort;
      EXPECT_NE(curve(*c, times), before) << test.what << " changes the curve";
    }
  }
}

// Every way the controller itself changes its keys: the table follows.
TEST(KeyTableTest, ControllerChangesRefreshTheTable) {
  // Unlike the edits to single keys above, these go through the controller, and several change how
  // many keys or values there are.
  struct Case {
    const char* what;
    std::function<void(AnimControllerC&)> change;
  } cases[] = {
      {"key added", [](AnimControllerC& c) { c.add_key(250)->as_spline_key()->values()[0] = 70.0f; }},
      {"key added before the first", [](AnimControllerC& c) { c.add_key(-90)->as_spline_key()->values()[0] = 7.0f; }},
      {"key removed", [](AnimControllerC& c) { c.remove_key(3); }},
      {"first key removed", [](AnimControllerC& c) { c.remove_key(0); }},
      {"all but one key removed",
       [](AnimControllerC& c) {
         while (c.get_key_count() > 1) c.remove_key(0);
       }},
      {"moved and sorted",
       [](AnimControllerC& c) {
         // The key moves from 200 to between 700 and 800, so sorting has to shift the keys it
         // passes. Nothing is prepared afterwards.
         c.get_key(2)->set_time(750);
         c.sort_keys();
       }},
      {"tension changed and prepared",
       [](AnimControllerC& c) {
         c.get_key(4)->as_spline_key()->set_tension(0.9f);
         c.prepare();
       }},
      {"kind changed to fewer values", [](AnimControllerC& c) { c.set_kind(AnimControllerC::KIND_VECTOR2); }},
      {"kind changed to a file controller", [](AnimControllerC& c) { c.set_kind(AnimControllerC::KIND_FILE); }},
      {"copied from another controller",
       [](AnimControllerC& c) {
         ReleasablePtr<AnimControllerC> other(AnimControllerC::create(AnimControllerC::KIND_VECTOR3));
         other->add_key(10)->as_spline_key()->values()[0] = 5.0f;
         other->add_key(20)->as_spline_key()->values()[0] = -5.0f;
         c.copy(other.get());
       }},
      {"key added, then undone",
       [](AnimControllerC& c) {
         // The recorder is attached only while the key is added; then the previous undo is put
         // back, so the later restore is not recorded.
         RecordingUndoC record;
         UndoC* previous = c.start_edit(&record);
         KeyC* added = c.add_key(550);
         c.set_undo(previous);
         // Evaluates with the added key in the list, so the restore has to undo a state that was
         // really used. A failed assertion leaves only this lambda, and the checks in the loop
         // still run.
         ASSERT_EQ(first_difference(c, times_around(c)), "");
         c.restore(record.restore_data().front());
         // The test releases the added key itself, and only after the recorded state is back in
         // the controller.
         release_object(added);
       }},
      {"loaded over",
       [](AnimControllerC& c) {
         ReleasablePtr<AnimControllerC> other(AnimControllerC::create(AnimControllerC::KIND_VECTOR3));
         other->add_key(15)->as_spline_key()->values()[2] = 5.0f;
         other->add_key(1500)->as_spline_key()->values()[2] = -5.0f;
         // The bytes stay alive for as long as the reader works on them. Loading goes into a
         // controller that already has forty keys, which the two saved ones at 15 and 1500 must
         // replace.
         const std::vector<std::uint8_t> bytes = save_wrapped(other.get());
         WrappedReaderC reader(bytes);
         ASSERT_EQ(reader.load(&c), 0);
       }},
  };
  for (const Case& test : cases) {
    ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_VECTOR3));
    c->set_end_ort(AnimControllerC::ORT_LOOP);
    for (int k = 0; k < 40; ++k) {  // enough for a table
      KeyC* key = c->add_key(k * 100);
      const float values[3] = {float(k % 4), float(k % 3), float(-k)};
      key->as_spline_key()->set_values(values);
    }
    c->prepare();
    std::vector<std::int32_t> times = times_around(*c);
    const std::vector<float> before = curve(*c, times);
    test.change(*c);
    // Gathered again because keys may have come, gone or moved.
    times = times_around(*c);
    EXPECT_EQ(first_difference(*c, times), "") << test.what;
    EXPECT_NE(curve(*c, times), before) << test.what << " changes the curve";
  }
}

// An undo copy shares the keys and follows their edits too.
TEST(KeyTableTest, UndoCopyFollowsTheSharedKeys) {
  auto c = random_controller(AnimControllerC::KIND_FLOAT, 20, 1, 2, 5);
  ReleasablePtr<AnimControllerC> undo(static_cast<AnimControllerC*>(c->clone()));
  const std::vector<std::int32_t> times = times_around(*c);
  // Both controllers evaluate before the edit, so a table kept by either one is already in use
  // when the shared key changes.
  EXPECT_EQ(curve(*undo, times), curve(*c, times));
  const float value = 1234.0f;
  // One float is enough because this kind has a single value. The edit goes through the first
  // controller only, and the copy is never prepared again.
  c->get_key(7)->as_spline_key()->set_values(&value);
  EXPECT_EQ(first_difference(*undo, times), "");
  EXPECT_EQ(curve(*undo, times), curve(*c, times));
}

// File controllers find the key in force by the key objects' times once a
// key moved.
TEST(KeyTableTest, FileKeyInForceFollowsAMovedKey) {
  ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_FILE));
  ReleasablePtr<FileHandleC> files[3] = {ReleasablePtr<FileHandleC>(new FileHandleC()),
                                         ReleasablePtr<FileHandleC>(new FileHandleC()),
                                         ReleasablePtr<FileHandleC>(new FileHandleC())};
  // Keys at 0, 100 and 200, each with its own file handle, so the returned pointer tells which key
  // was in force.
  for (int k = 0; k < 3; ++k) c->add_key(k * 100)->as_file_key()->set_file(files[k].get());
  FileHandleC* file = nullptr;
  std::int32_t file_time = 0;
  c->get_file_value(&file, &file_time, 150);
  EXPECT_EQ(file, files[1].get());
  // Moving the middle key from 100 to 160 puts time 150 before it, so the first key takes over
  // again. The order of the keys does not change.
  c->get_key(1)->set_time(160);
  c->get_file_value(&file, &file_time, 150);
  EXPECT_EQ(file, files[0].get());
  EXPECT_EQ(file_time, 150);
  c->get_file_value(&file, &file_time, 170);
  EXPECT_EQ(file, files[1].get());
  // The file time counts from the key in force: 170 - 160 = 10 here, and 150 - 0 = 150 in the call
  // before.
  EXPECT_EQ(file_time, 10);
}

}  // namespace
