#include "core/params/anim_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/document/file_handle.h"
#include "core/params/file_key.h"
#include "core/params/spline_key.h"
#include "core/values/color.h"
#include "tests/support/wrapped_chunk.h"

namespace {

struct KeyDef {
  int time;
  float value;
  int flags;
};

// A float controller with the keys, sorted and prepared.
ReleasablePtr<AnimControllerC> make_float(const std::vector<KeyDef>& keys, int start_ort = 1, int end_ort = 1) {
  ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
  c->set_start_ort(start_ort);
  c->set_end_ort(end_ort);
  for (const KeyDef& def : keys) {
    SplineKeyC* key = c->add_key(def.time)->as_spline_key();
    key->set_values(&def.value);
    key->set_flags(def.flags);
  }
  c->sort_keys();
  c->prepare();
  return c;
}

float eval(const AnimControllerC& c, int t) {
  float v = -999.0f;
  c.get_float(v, t);
  return v;
}

TEST(AnimControllerTest, EvaluatesTheWorkedExamples) {
  struct Case {
    const char* what;
    std::vector<KeyDef> keys;
    int start_ort, end_ort, time;
    float expected;
  } cases[] = {
      {"two smooth keys, middle", {{0, 0, 4}, {100, 10, 4}}, 1, 1, 50, 5.0f},
      {"two linear keys", {{0, 0, 2}, {100, 10, 2}}, 1, 1, 25, 2.5f},
      {"hold key before the next", {{0, 3, 8}, {100, 7, 8}}, 1, 1, 99, 3.0f},
      {"hold key at the next", {{0, 3, 8}, {100, 7, 8}}, 1, 1, 100, 7.0f},
      {"hold before the range", {{100, 1, 2}, {200, 2, 2}}, 1, 1, 50, 1.0f},
      {"hold after the range", {{100, 1, 2}, {200, 2, 2}}, 1, 1, 250, 2.0f},
      {"repeat before: 50 wraps to 150", {{100, 0, 2}, {200, 10, 2}}, 2, 1, 50, 5.0f},
      {"repeat after: 250 wraps to 150", {{100, 0, 2}, {200, 10, 2}}, 1, 2, 250, 5.0f},
      {"loop after wraps too", {{100, 0, 2}, {200, 10, 2}}, 1, 3, 275, 7.5f},
      {"linear then hold key is a line", {{0, 0, 2}, {100, 10, 8}}, 1, 1, 50, 5.0f},
      {"single key", {{40, 6, 4}}, 1, 1, -1000, 6.0f},
  };
  for (const Case& c : cases) {
    auto controller = make_float(c.keys, c.start_ort, c.end_ort);
    EXPECT_FLOAT_EQ(eval(*controller, c.time), c.expected) << c.what;
  }
}

TEST(AnimControllerTest, EaseShapesTheLinearSegment) {
  auto c = make_float({{0, 0, 2}, {100, 10, 2}});
  c->get_key(0)->as_spline_key()->set_ease_from(0.5f);
  c->get_key(1)->as_spline_key()->set_ease_to(0.5f);
  EXPECT_FLOAT_EQ(eval(*c, 25), 1.25f);  // u 0.25 gives s 0.125
  EXPECT_FLOAT_EQ(eval(*c, 50), 5.0f);
  EXPECT_FLOAT_EQ(eval(*c, 75), 8.75f);
}

// Three smooth keys with tension, continuity and bias, worked by hand through
// the steps in order (middle key by the TCB rule, then the end keys from it).
TEST(AnimControllerTest, PreparesTangentsInTheStatedOrder) {
  auto c = make_float({{0, 0, 4}, {100, 10, 4}, {300, 0, 4}});
  SplineKeyC* k1 = c->get_key(1)->as_spline_key();
  k1->set_tension(0.5f);
  k1->set_continuity(-0.5f);
  k1->set_bias(0.25f);
  c->prepare();
  // half = 150, fin = 100/150, fout = 200/150; c = 0.5 moves both halfway to 1.
  const float fin = (2.0f / 3.0f) * 0.5f + 0.5f;
  const float fout = (4.0f / 3.0f) * 0.5f + 0.5f;
  const float tm = 0.25f, cm = 1.5f, cp = 0.5f, bm = 0.75f, bp = 1.25f;
  const float din = 10.0f, dout = -10.0f;
  float in = 0, out = 0;
  k1->get_in_tangent(&in);
  k1->get_out_tangent(&out);
  EXPECT_FLOAT_EQ(in, tm * cm * bp * fin * din + tm * cp * bm * fin * dout);
  EXPECT_FLOAT_EQ(out, tm * cp * bp * fout * din + tm * cm * bm * fout * dout);
  // First key (step 6): ((1 - 0) / 2) (3 (P1 - P0) - in1); last key (step 8) likewise.
  float out0 = 0, in2 = 0;
  c->get_key(0)->as_spline_key()->get_out_tangent(&out0);
  c->get_key(2)->as_spline_key()->get_in_tangent(&in2);
  EXPECT_FLOAT_EQ(out0, 0.5f * (3.0f * 10.0f - in));
  EXPECT_FLOAT_EQ(in2, 0.5f * (3.0f * -10.0f - out));
  // The curve passes through its keys.
  EXPECT_FLOAT_EQ(eval(*c, 100), 10.0f);
}

struct Tangents {
  float in, out;
};

Tangents tangents_of(const AnimControllerC& c, int i) {
  Tangents t{0, 0};
  c.get_key(i)->as_spline_key()->get_in_tangent(&t.in);
  c.get_key(i)->as_spline_key()->get_out_tangent(&t.out);
  return t;
}

// A linear key before smooth ones takes its outgoing tangent from the incoming
// tangent the TCB rule gave its neighbour (step 5 after step 4); the last key
// its incoming tangent from the one before (step 8).
TEST(AnimControllerTest, LaterTangentStepsReadEarlierOnes) {
  auto c = make_float({{0, 0, 2}, {100, 10, 4}, {200, 30, 4}});
  EXPECT_FLOAT_EQ(tangents_of(*c, 1).in, 15.0f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 1).out, 15.0f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 0).out, 7.5f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 2).in, 22.5f);
}

// Loops: the first key takes key n - 2 as predecessor and key 1 as successor,
// the last key key n - 2 and key 1, with times shifted by the key range.
TEST(AnimControllerTest, LoopsJoinTheEndKeys) {
  auto c = make_float({{0, 0, 4}, {100, 10, 4}, {200, 30, 4}, {300, 0, 4}}, 3, 3);
  EXPECT_FLOAT_EQ(tangents_of(*c, 0).in, -4.0f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 0).out, -16.0f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 3).in, -10.0f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 3).out, -10.0f);
}

struct StoredKey {
  int time;
  float value;
  int flags;
  float ease_to, ease_from, tension, continuity, bias;
};

// A float controller read from document bytes, so that the tangents come from
// one run of prepare over zero tangents, as in the player.
ReleasablePtr<AnimControllerC> load_float(const std::vector<StoredKey>& keys, int start_ort, int end_ort) {
  const auto bytes = write_wrapped([&](ChunkWriterC& w) {
    w.begin_chunk(0x1000, 1);
    const std::uint8_t b[4] = {1, 2, std::uint8_t(start_ort), std::uint8_t(end_ort)};
    w.write(b, 4);
    w.end_chunk();
    for (const StoredKey& k : keys) {
      w.begin_chunk(0x2000, 1);
      w.write_u8(2);
      w.write_u8(1);
      w.write_float(k.value);
      w.write_i32(k.time);
      w.write_u8(std::uint8_t(k.flags));
      for (float f : {k.ease_to, k.ease_from, k.tension, k.continuity, k.bias}) w.write_float(f);
      w.end_chunk();
    }
  });
  ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
  WrappedReaderC reader(bytes);
  EXPECT_EQ(reader.load(c.get()), 0);
  return c;
}

// Expected values worked out apart from this code, step by step from the
// rules: tangents in the stated order over the tangents left by the previous
// run, then the eased Hermite, linear or hold segments, with loop before and
// repeat after the key range.
TEST(AnimControllerTest, MixedCurveMatchesAnIndependentComputation) {
  const std::vector<StoredKey> keys = {
      {0, 0, 4, 0, 0.3f, 0.2f, 0.1f, -0.4f},
      {100, 10, 4, 0.2f, 0.4f, -0.3f, 0.5f, 0.2f},
      {250, -5, 2, 0, 0, 0, 0, 0},
      {300, 4, 4, 0, 0, 0.5f, -0.2f, 0.3f},
      {400, 2, 8, 0, 0, 0, 0, 0},
      {500, 6, 4, 0.7f, 0, 0, 0.3f, 0},
  };
  auto c = load_float(keys, 3, 2);
  const struct {
    int key;
    float in, out;
  } tangents[] = {{0, 2.0457143f, 7.4125714f}, {1, -7.02f, 8.58f}, {2, -26.79f, 12.315667f},
                  {3, 2.3686667f, 2.432f},     {4, -4.216f, 6.0f}, {5, 3.0f, 0.0f}};
  for (const auto& t : tangents) {
    EXPECT_NEAR(tangents_of(*c, t.key).in, t.in, 1e-4) << "key " << t.key;
    EXPECT_NEAR(tangents_of(*c, t.key).out, t.out, 1e-4) << "key " << t.key;
  }
  const struct {
    int time;
    float value;
  } values[] = {{-150, 3.831f},    {-1, 2.0f},        {30, 2.2134491f},  {60, 8.2024869f},
                {180, 8.2872396f}, {260, -2.563392f}, {280, 1.673216f},  {350, 3.831f},
                {470, 2.0f},       {500, 0.0f},       {620, 10.211294f}, {1030, 2.2134491f}};
  for (const auto& v : values) EXPECT_NEAR(eval(*c, v.time), v.value, 1e-4) << "t " << v.time;

  // A second run starts from the tangents of the first: the hold key's
  // outgoing and the last key's incoming tangent move on.
  c->prepare();
  EXPECT_NEAR(tangents_of(*c, 4).out, 4.5f, 1e-4);
  EXPECT_NEAR(tangents_of(*c, 5).in, 3.75f, 1e-4);
  EXPECT_NEAR(tangents_of(*c, 1).in, -7.02f, 1e-4);
}

TEST(AnimControllerTest, LinearIntoSmoothKeyReadsTheStaleTangent) {
  auto c = load_float({{0, 0, 2, 0, 0, 0, 0, 0}, {100, 10, 4, 0, 0, 0, 0, 0}}, 1, 1);
  EXPECT_FLOAT_EQ(tangents_of(*c, 0).out, 15.0f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 1).in, 7.5f);
  EXPECT_FLOAT_EQ(eval(*c, 50), 5.9375f);
  c->prepare();
  EXPECT_FLOAT_EQ(tangents_of(*c, 0).out, 11.25f);
  EXPECT_FLOAT_EQ(tangents_of(*c, 1).in, 9.375f);
  EXPECT_FLOAT_EQ(eval(*c, 50), 5.234375f);
}

TEST(AnimControllerTest, AddKeyKeepsTheCurveValueAndTakesKindFlags) {
  auto c = make_float({{0, 0, 4}, {100, 10, 4}, {200, 0, 4}});
  const float before = eval(*c, 60);
  KeyC* key = c->add_key(60);
  EXPECT_EQ(key->get_flags(), 4);
  float value = 0;
  key->as_spline_key()->get_values(&value);
  EXPECT_FLOAT_EQ(value, before);
  EXPECT_EQ(c->get_key(1), key);

  ReleasablePtr<AnimControllerC> ints(AnimControllerC::create(AnimControllerC::KIND_INT));
  EXPECT_EQ(ints->add_key(5)->get_flags(), 8);
  ReleasablePtr<AnimControllerC> files(AnimControllerC::create(AnimControllerC::KIND_FILE));
  EXPECT_EQ(files->add_key(5)->get_flags(), 16);
  EXPECT_NE(files->get_key(0)->as_file_key(), nullptr);
}

TEST(AnimControllerTest, KeyAccessOutOfRangeGivesNull) {
  auto c = make_float({{0, 0, 4}, {100, 10, 4}});
  EXPECT_EQ(c->get_key(-1), nullptr);
  EXPECT_EQ(c->get_key(2), nullptr);
  c->remove_key(2);
  c->remove_key(-1);
  EXPECT_EQ(c->get_key_count(), 2);
  c->remove_key(0);
  EXPECT_EQ(c->get_key_count(), 1);
  EXPECT_EQ(c->find_key(100), c->get_key(0));
  EXPECT_EQ(c->find_key(0), nullptr);
}

// Keys sharing one time: wrapping over an empty range and the TCB rule with
// zero spacing must give finite values, never a division by zero.
TEST(AnimControllerTest, EqualKeyTimesStayFinite) {
  for (int ort : {2, 3}) {
    auto c = make_float({{100, 1, 4}, {100, 5, 4}, {100, 9, 4}}, ort, ort);
    for (int t : {-500, 0, 99, 100, 101, 5000}) {
      const float v = eval(*c, t);
      EXPECT_TRUE(std::isfinite(v)) << "ort " << ort << " t " << t;
    }
    EXPECT_FLOAT_EQ(eval(*c, 0), 1.0f);
  }
  auto pair = make_float({{0, 0, 4}, {50, 1, 4}, {50, 2, 4}, {100, 3, 4}}, 3, 3);
  for (int i = 0; i < 4; ++i) {
    float in = 0, out = 0;
    pair->get_key(i)->as_spline_key()->get_in_tangent(&in);
    pair->get_key(i)->as_spline_key()->get_out_tangent(&out);
    EXPECT_TRUE(std::isfinite(in) && std::isfinite(out)) << i;
  }
}

TEST(AnimControllerTest, ExtremeTimesDoNotOverflow) {
  auto c = make_float({{INT32_MIN, 0, 2}, {INT32_MAX, 10, 2}}, 2, 2);
  EXPECT_TRUE(std::isfinite(eval(*c, 0)));
  auto r = make_float({{-10, 0, 2}, {10, 10, 2}}, 2, 2);
  EXPECT_FLOAT_EQ(eval(*r, INT32_MAX), eval(*r, -10 + int((std::int64_t(INT32_MAX) + 10) % 20)));
  EXPECT_FLOAT_EQ(eval(*r, INT32_MIN), eval(*r, 10 + int((std::int64_t(INT32_MIN) + 10) % 20)));
}

TEST(AnimControllerTest, GetIntTruncatesAndSaturates) {
  ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_INT));
  const struct {
    float value;
    std::int32_t expected;
  } cases[] = {{2.9f, 2}, {-2.9f, -2}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}, {NAN, 0}};
  for (const auto& tc : cases) {
    KeyC* key = c->add_key(0);
    key->as_spline_key()->set_values(&tc.value);
    std::int32_t v = 7;
    c->get_int(v, 0);
    EXPECT_EQ(v, tc.expected) << tc.value;
    c->remove_key(0);
  }
}

TEST(AnimControllerTest, FileValueTakesTheKeyInForce) {
  ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_FILE));
  ReleasablePtr<FileHandleC> a(new FileHandleC());
  ReleasablePtr<FileHandleC> b(new FileHandleC());
  FileKeyC* k = c->add_key(20)->as_file_key();
  k->set_file(a.get());
  k->set_time_offset(5);
  k->set_time_scale(2.0f);
  FileHandleC* file = nullptr;
  std::int32_t file_time = 0;
  c->get_file_value(&file, &file_time, 50);
  EXPECT_EQ(file, a.get());
  EXPECT_EQ(file_time, 70);

  FileKeyC* k2 = c->add_key(100)->as_file_key();
  EXPECT_EQ(k2->get_file(), a.get());  // takes the file and scale in force
  EXPECT_FLOAT_EQ(k2->get_time_scale(), 2.0f);
  EXPECT_EQ(k2->get_time_offset(), 0);
  k2->set_file(b.get());
  k2->set_time_scale(1e30f);
  c->get_file_value(&file, &file_time, 99);
  EXPECT_EQ(file, a.get());
  c->get_file_value(&file, &file_time, 150);
  EXPECT_EQ(file, b.get());
  EXPECT_EQ(file_time, INT32_MAX);  // saturated
}

// The byte layout of a float controller with two keys.
TEST(AnimControllerTest, SavesTheDocumentedBytes) {
  auto c = make_float({{0, 1.5f, 5}, {100, 2.5f, 4}});
  MemoryChunkWriterC writer;
  ASSERT_EQ(c->save(&writer), 0);
  const std::vector<std::uint8_t>& d = writer.get_data();
  ASSERT_EQ(d.size(), 16u + 43u + 43u);
  const std::vector<std::uint8_t> settings = {0x00, 0x10, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 1, 2, 1, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(d.begin(), d.begin() + 16), settings);
  EXPECT_EQ(d[16 + 1], 0x20);            // chunk id 0x2000
  EXPECT_EQ(d[16 + 8], 43);              // size
  EXPECT_EQ(d[16 + 12], 2);              // key version
  EXPECT_EQ(d[16 + 13], 1);              // value count
  EXPECT_EQ(d[16 + 12 + 2 + 4 + 4], 4);  // flags 0x5 stored without bit 0x1
}

TEST(AnimControllerTest, RoundTripsEveryKeyFlavour) {
  auto c = make_float({{0, 1, 4}, {10, 2, 2}, {20, 3, 8}, {30, 4, 4}}, 2, 3);
  SplineKeyC* k = c->get_key(3)->as_spline_key();
  k->set_tension(0.1f);
  k->set_continuity(0.2f);
  k->set_bias(-0.3f);
  k->set_ease_to(0.4f);
  k->set_ease_from(0.6f);
  c->prepare();
  const std::vector<std::uint8_t> bytes = save_wrapped(c.get());
  ReleasablePtr<AnimControllerC> loaded(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
  WrappedReaderC reader(bytes);
  ASSERT_EQ(reader.load(loaded.get()), 0);
  EXPECT_EQ(save_wrapped(loaded.get()), bytes);
  // Tangents are not stored and a load prepares once from zero tangents, so
  // two loads of the same bytes evaluate alike.
  ReleasablePtr<AnimControllerC> again(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
  WrappedReaderC reader2(bytes);
  ASSERT_EQ(reader2.load(again.get()), 0);
  for (int t = -20; t < 60; t += 3) EXPECT_FLOAT_EQ(eval(*loaded, t), eval(*again, t)) << t;
}

// Document bytes for a controller: settings (count, kind, before, after) and keys.
std::vector<std::uint8_t> controller_bytes(int count, int kind, bool keys_first, bool spline_keys, bool file_keys) {
  return write_wrapped([&](ChunkWriterC& w) {
    auto settings = [&] {
      w.begin_chunk(0x1000, 1);
      const std::uint8_t b[4] = {std::uint8_t(count), std::uint8_t(kind), 2, 2};
      w.write(b, 4);
      w.end_chunk();
    };
    if (!keys_first) settings();
    for (int i = 0; spline_keys && i < 2; ++i) {
      w.begin_chunk(0x2000, 1);
      w.write_u8(2);
      w.write_u8(std::uint8_t(count));
      for (int j = 0; j < count; ++j) w.write_float(float(i * 10 + j));
      w.write_i32(i * 100);
      w.write_u8(2);
      for (int j = 0; j < 5; ++j) w.write_float(0.0f);
      w.end_chunk();
    }
    for (int i = 0; file_keys && i < 2; ++i) {
      w.begin_chunk(0x3000, 1);
      w.write_u8(2);
      w.write_i32(i * 100);
      w.write_u8(16);
      w.write_i32(0);
      w.write_float(1.0f);
      w.write_i32(i);
      w.end_chunk();
    }
    if (keys_first) settings();
  });
}

// Stored settings and keys that disagree with the controller are refused or
// dropped, and what remains evaluates without reading past any key's values.
TEST(AnimControllerTest, RefusesKeysAndSettingsThatDisagree) {
  struct Case {
    const char* what;
    int kind;                       // controller's own kind
    int stored_count, stored_kind;  // settings chunk
    bool keys_first, splines, files;
    int keys, kind_after, count_after, patches;
  } cases[] = {
      {"matching float", 2, 1, 2, false, true, false, 2, 2, 1, 0},
      {"file keys in a float controller", 2, 1, 2, false, false, true, 0, 2, 1, 0},
      {"spline keys in a file controller", 6, 0, 6, false, true, false, 0, 6, 0, 0},
      {"matching file", 6, 0, 6, false, false, true, 2, 6, 0, 2},
      {"value count above the kind's", 2, 200, 2, false, true, false, 2, 2, 1, 0},
      {"another kind than the parameter's", 2, 4, 5, false, true, false, 2, 2, 1, 0},
      {"unknown kind", 2, 1, 9, false, true, false, 2, 2, 1, 0},
      {"keys before the settings", 2, 4, 5, true, true, false, 2, 2, 1, 0},
      {"blank controller takes a kind", 0, 3, 4, false, true, false, 2, 4, 3, 0},
      {"blank controller, keys first", 0, 3, 4, true, true, false, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ReleasablePtr<AnimControllerC> controller(AnimControllerC::create(c.kind));
    WrappedReaderC reader(controller_bytes(c.stored_count, c.stored_kind, c.keys_first, c.splines, c.files));
    EXPECT_EQ(reader.load(controller.get()), 0) << c.what;
    EXPECT_EQ(controller->get_key_count(), c.keys) << c.what;
    EXPECT_EQ(controller->get_kind(), c.kind_after) << c.what;
    EXPECT_EQ(controller->get_value_count(), c.count_after) << c.what;
    EXPECT_EQ(reader.reader().get_file_patch_count(), c.patches) << c.what;
    float values[4] = {0, 0, 0, 0};
    controller->evaluate(values, 50);
    ColorC color(0, 0, 0, 0);
    controller->get_color(color, 50);
    FileHandleC* file = nullptr;
    std::int32_t file_time = 0;
    controller->get_file_value(&file, &file_time, 50);
    EXPECT_EQ(file, nullptr) << c.what;  // never patched here
  }
}

TEST(AnimControllerTest, StoredValueCountOfAKeyIsBoundedByTheArray) {
  ReleasablePtr<AnimControllerC> c(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
  // Settings say 1 value; the keys say 3.
  const auto bytes = write_wrapped([](ChunkWriterC& w) {
    w.begin_chunk(0x1000, 1);
    const std::uint8_t b[4] = {1, 2, 1, 1};
    w.write(b, 4);
    w.end_chunk();
    for (int i = 0; i < 2; ++i) {
      w.begin_chunk(0x2000, 1);
      w.write_u8(2);
      w.write_u8(3);
      for (int j = 0; j < 3; ++j) w.write_float(float(i * 10 + j));
      w.write_i32(i * 100);
      w.write_u8(2);
      for (int j = 0; j < 5; ++j) w.write_float(0.0f);
      w.end_chunk();
    }
  });
  WrappedReaderC reader(bytes);
  ASSERT_EQ(reader.load(c.get()), 0);
  ASSERT_EQ(c->get_key_count(), 2);
  EXPECT_EQ(c->get_key(1)->get_time(), 100);  // the fields after the values are read in place
  EXPECT_FLOAT_EQ(eval(*c, 50), 5.0f);
}

TEST(AnimControllerTest, UnsortedKeysAreSortedOnLoadAndCopiesAreDeep) {
  auto c = make_float({{0, 0, 2}, {100, 10, 2}});
  c->get_key(0)->set_time(200);  // now out of order; save keeps list order
  const auto bytes = save_wrapped(c.get());
  ReleasablePtr<AnimControllerC> loaded(AnimControllerC::create(AnimControllerC::KIND_FLOAT));
  WrappedReaderC reader(bytes);
  ASSERT_EQ(reader.load(loaded.get()), 0);
  EXPECT_EQ(loaded->get_key(0)->get_time(), 100);
  EXPECT_EQ(loaded->get_key(1)->get_time(), 200);

  ReleasablePtr<AnimControllerC> copy(static_cast<AnimControllerC*>(loaded->duplicate()));
  ASSERT_EQ(copy->get_key_count(), 2);
  EXPECT_NE(copy->get_key(0), loaded->get_key(0));
  ReleasablePtr<AnimControllerC> undo(static_cast<AnimControllerC*>(loaded->clone()));
  EXPECT_EQ(undo->get_key(0), loaded->get_key(0));  // shared, released once by the original
}

}  // namespace

namespace reference {

float ease(float u, float a, float b) {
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

// The curve at a time, found by walking the keys one by one as they stand.
std::vector<float> evaluate(const AnimControllerC& c, int time) {
  const int n = c.get_key_count();
  const int count = c.get_value_count();
  auto key = [&c](int i) { return c.get_key(i)->as_spline_key(); };
  auto values_of = [&](int i) { return std::vector<float>(key(i)->values(), key(i)->values() + count); };
  if (n == 1) return values_of(0);
  const long long first = key(0)->get_time();
  const long long last = key(n - 1)->get_time();
  const long long span = last - first;
  long long t = time;
  auto wraps = [](int ort) { return ort == AnimControllerC::ORT_REPEAT || ort == AnimControllerC::ORT_LOOP; };
  if (t < first) {
    if (!wraps(c.get_start_ort()) || span <= 0) return values_of(0);
    t = last + (t - first) % span;
  } else if (t >= last) {
    if (!wraps(c.get_end_ort()) || span <= 0) return values_of(n - 1);
    t = first + (t - first) % span;
  }
  if (t <= first) return values_of(0);
  if (t >= last) return values_of(n - 1);
  int i = 0;
  while (key(i)->get_time() <= t) ++i;
  const SplineKeyC* k0 = key(i - 1);
  const SplineKeyC* k1 = key(i);
  if ((k0->get_flags() & KeyC::FLAG_HOLD) != 0) return values_of(i - 1);
  const float u = float(t - k0->get_time()) / float(k1->get_time() - k0->get_time());
  const float s = ease(u, k0->get_ease_from(), k1->get_ease_to());
  std::vector<float> out(static_cast<std::size_t>(count));
  const bool linear =
      (k0->get_flags() & KeyC::FLAG_LINEAR) != 0 && (k1->get_flags() & (KeyC::FLAG_LINEAR | KeyC::FLAG_HOLD)) != 0;
  const float s2 = s * s;
  const float s3 = s2 * s;
  for (int j = 0; j < count; ++j) {
    const float p0 = k0->values()[j];
    const float p1 = k1->values()[j];
    out[static_cast<std::size_t>(j)] = linear ? p0 + s * (p1 - p0)
                                              : (2.0f * s3 - 3.0f * s2 + 1.0f) * p0 + (-2.0f * s3 + 3.0f * s2) * p1 +
                                                    (s3 - 2.0f * s2 + s) * k0->out_tangent()[j] +
                                                    (s3 - s2) * k1->in_tangent()[j];
  }
  return out;
}

}  // namespace reference

// Many keys of every flag at random (partly shared) times, evaluated at
// random times, at and beside every key and outside the range, against the
// one-by-one walk; then again after a key's time was moved in place.
TEST(AnimControllerTest, EvaluationMatchesAOneByOneKeyWalk) {
  for (int kind : {AnimControllerC::KIND_FLOAT, AnimControllerC::KIND_COLOR}) {
    for (int ort : {AnimControllerC::ORT_HOLD, AnimControllerC::ORT_REPEAT, AnimControllerC::ORT_LOOP}) {
      ReleasablePtr<AnimControllerC> c(AnimControllerC::create(kind));
      c->set_start_ort(ort);
      c->set_end_ort(ort);
      unsigned seed = 12345u + static_cast<unsigned>(kind * 7 + ort);
      auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
      };
      for (int k = 0; k < 300; ++k) {
        SplineKeyC* key = c->add_key(static_cast<int>(next(20000)) - 5000)->as_spline_key();
        float values[4];
        for (float& v : values) v = static_cast<float>(next(2000)) * 0.01f - 10.0f;
        key->set_values(values);
        const int flags[] = {KeyC::FLAG_SMOOTH, KeyC::FLAG_LINEAR, KeyC::FLAG_HOLD};
        key->set_flags(flags[next(3)]);
        key->set_ease_to(static_cast<float>(next(3)) * 0.25f);
        key->set_ease_from(static_cast<float>(next(3)) * 0.25f);
        key->set_tension(static_cast<float>(next(5)) * 0.2f - 0.4f);
      }
      c->sort_keys();
      c->prepare();

      std::vector<int> times;
      for (int k = 0; k < c->get_key_count(); ++k) {
        const int t = c->get_key(k)->get_time();
        times.insert(times.end(), {t - 1, t, t + 1});
      }
      for (int i = 0; i < 2000; ++i) times.push_back(static_cast<int>(next(60000)) - 25000);
      auto check = [&](const char* when) {
        for (int t : times) {
          float got[4] = {0, 0, 0, 0};
          c->evaluate(got, t);
          const std::vector<float> want = reference::evaluate(*c, t);
          for (std::size_t j = 0; j < want.size(); ++j) {
            ASSERT_FLOAT_EQ(got[j], want[j]) << when << ", kind " << kind << " ort " << ort << " t " << t;
          }
        }
      };
      check("sorted");

      // Moved between its neighbours without sorting or preparing again.
      for (int k : {1, 150, c->get_key_count() - 2}) {
        const int low = c->get_key(k - 1)->get_time();
        const int high = c->get_key(k + 1)->get_time();
        c->get_key(k)->set_time(low + (high - low) / 3);
      }
      check("moved in place");
    }
  }
}
