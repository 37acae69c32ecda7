/*
 * Checks how the parameter kinds hold, clamp, animate, save and load their values, and how a group
 * of them loads and saves. Objects are created through their factories and held in releasing
 * pointers. Saving is tested by turning an object into wrapped chunk bytes, which are either
 * compared with bytes written by hand or loaded into a second object made with other values.
 * Notifications are checked through a call log shared with a recording effect, whose last line
 * tells what the latest change reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/document/file_handle.h"
#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/file_key.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/param_list_group.h"
#include "core/params/spline_key.h"
#include "core/params/text_param.h"
#include "core/params/vector2_param.h"
#include "core/params/vector3_param.h"
#include "tests/support/call_log.h"
#include "tests/support/recording_effect.h"
#include "tests/support/recording_importable.h"
#include "tests/support/wrapped_chunk.h"

namespace {

// Deduces T from the raw pointer, so a test can write auto and still have the object released when
// its scope ends, also when an ASSERT returns early.
template <class T>
ReleasablePtr<T> own(T* p) {
  return ReleasablePtr<T>(p);
}

TEST(ParamKindsTest, CreateClampsDefaultsWithinRealRanges) {
  // The arguments after the name are default, ID, flags, animatable, minimum, maximum and
  // increment. Minimum and maximum are both 0 here, which means no range: 5 stays 5 and
  // FLAG_CLAMPED is not set.
  auto a = own(IntParamC::create(nullptr, "a", 5, 0, 1, true, 0, 0, 1));
  std::int32_t v = 0;
  a->get_value(0, &v);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(a->get_flags() & ParamC::FLAG_CLAMPED, 0u);
  EXPECT_EQ(a->get_flags(), ParamC::FLAG_DEFAULT | ParamC::FLAG_ANIMATABLE);

  // A range of 0 to 1 is a real one, so the default 5 becomes 1 and FLAG_CLAMPED appears. Passing
  // false for animatable leaves FLAG_ANIMATABLE out.
  auto b = own(IntParamC::create(nullptr, "b", 5, 0, 1, false, 0, 1, 1));
  b->get_value(0, &v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(b->get_flags(), ParamC::FLAG_DEFAULT | ParamC::FLAG_CLAMPED);

  auto f = own(FloatParamC::create(nullptr, "f", -50.0f, 0, 1, true, -30.0f, 30.0f, 0.1f));
  float fv = 0;
  f->get_value(0, &fv);
  EXPECT_FLOAT_EQ(fv, -30.0f);

  // Vectors clamp by component: x goes from -5 up to 0 and y from 5 down to 1.
  auto v2 = own(Vector2ParamC::create(nullptr, "v", Vector2C(-5, 5), 0, 1, true, Vector2C(0, 0), Vector2C(1, 1), 0.1f));
  Vector2C out;
  v2->get_value(0, out);
  EXPECT_EQ(out, Vector2C(0, 1));

  auto c = own(ColorParamC::create(nullptr, "c", ColorC(2, 2, 2, 1), 0, 0x10, true));
  ColorC color(0, 0, 0, 0);
  c->get_value(0, color);
  EXPECT_EQ(color, ColorC(2, 2, 2, 1));  // creation default kept
  // Unlike the creation default, a value that is set gets clamped to 0..1 by channel: 1.5 becomes
  // 1 and -0.2 becomes 0.
  c->set_value(0, ColorC(1.5f, -0.2f, 0.5f, 1));
  c->get_value(0, color);
  EXPECT_EQ(color, ColorC(1, 0, 0.5f, 1));
}

TEST(ParamKindsTest, IncrementsExtentAndRanges) {
  auto i = own(IntParamC::create(nullptr, "i", 0, 0, 1, true, 0, 0, 1));
  // An int parameter keeps its increment as a whole number: fractions are cut toward zero, so -2.9
  // gives -2 and not -3. Values too large for 32 bits stop at INT32_MAX, and NaN, which has no
  // integer value, gives 0.
  const struct {
    float in;
    float out;
  } increments[] = {{2.9f, 2.0f}, {-2.9f, -2.0f}, {1e12f, float(INT32_MAX)}, {NAN, 0.0f}};
  for (const auto& tc : increments) {
    i->set_increment(tc.in);
    EXPECT_FLOAT_EQ(i->get_increment(), tc.out) << tc.in;
  }
  // An extent is at least 1, so 0 and -7 both become 1.
  for (auto [in, out] : {std::pair<int, int>{0, 1}, {-7, 1}, {60, 60}}) {
    i->set_extent(in);
    EXPECT_EQ(i->get_extent(), out);
  }
  auto c = own(ColorParamC::create(nullptr, "c", ColorC(0, 0, 0, 1), 0, 0x10, true));
  // A colour ignores the increment it is given and keeps its fixed step of 1/256.
  c->set_increment(5.0f);
  EXPECT_FLOAT_EQ(c->get_increment(), 0.00390625f);
  // Sized for the widest kind used here: a colour fills four floats, one for each channel.
  float mn[4], mx[4];
  EXPECT_TRUE(c->get_min_max(mn, mx));
  EXPECT_FLOAT_EQ(mx[3], 1.0f);
  auto t = own(TextParamC::create(nullptr, "t", "x", 0, 1));
  // Text has neither a range nor a controller, so callers have to check the answer and the pointer
  // before using them.
  EXPECT_FALSE(t->get_min_max(mn, mx));
  EXPECT_FLOAT_EQ(t->get_increment(), 1.0f);
  EXPECT_EQ(t->get_controller(), nullptr);
}

TEST(ParamKindsTest, LabelsStaySortedAndUnique) {
  auto p = own(IntParamC::create(nullptr, "i", 0, 0, 2, true, 0, 0, 1));
  p->insert_label(5, "five");
  p->insert_label(1, "one");
  p->insert_label(3, "three");
  // A value that already has a label gets the new text in place, so four inserts leave three
  // labels.
  p->insert_label(3, "THREE");
  ASSERT_EQ(p->get_label_count(), 3);
  EXPECT_EQ(p->get_label_value(0), 1);
  EXPECT_EQ(p->get_label_value(1), 3);
  EXPECT_STREQ(p->get_label_text(1), "THREE");
  EXPECT_EQ(p->get_label_value(2), 5);
  EXPECT_EQ(p->get_label_text(3), nullptr);
  // The argument is a label value, not an index: the indices run from 0 to 2 here, and the label
  // with value 3 goes.
  p->remove_label(3);
  EXPECT_EQ(p->get_label_count(), 2);
  p->clear_labels();
  EXPECT_EQ(p->get_label_count(), 0);
}

TEST(ParamKindsTest, SetValueWritesKeysOnlyWhenAnimated) {
  auto log = std::make_shared<CallLogC>();
  ReleasablePtr<RecordingEffectC> effect(new RecordingEffectC(log));
  FloatParamC* p = effect->float_param();
  float v = 2.0f;
  // Without FLAG_ANIMATED the time picks no key: 2.0 becomes the one stored value. The time still
  // reaches the notification, as the last number of the log line.
  EXPECT_EQ(p->set_value(10, &v), 0);
  EXPECT_EQ(p->get_controller()->get_key_count(), 0);
  EXPECT_EQ(log->lines().back(), "changed 0 1 10");

  p->add_flags(ParamC::FLAG_ANIMATED);
  float out = 0;
  p->get_value(5, &out);
  EXPECT_FLOAT_EQ(out, 2.0f);  // animated without keys: the stored value
  v = 3.0f;
  p->set_value(10, &v);
  v = 7.0f;
  p->set_value(20, &v);
  v = 9.0f;
  p->set_value(10, &v);  // existing key changes
  ASSERT_EQ(p->get_controller()->get_key_count(), 2);
  p->get_value(10, &out);
  EXPECT_FLOAT_EQ(out, 9.0f);
  p->get_value(20, &out);
  EXPECT_FLOAT_EQ(out, 7.0f);

  // Without a parent, set_value answers 0 and still writes the key.
  auto loose = own(
      Vector3ParamC::create(nullptr, "v", Vector3C(0, 0, 0), 0, 1, true, Vector3C(0, 0, 0), Vector3C(0, 0, 0), 0.1f));
  loose->add_flags(ParamC::FLAG_ANIMATED);
  EXPECT_EQ(loose->set_value(4, Vector3C(1, 2, 3)), 0);
  Vector3C got(0, 0, 0);
  loose->get_value(4, got);
  EXPECT_EQ(got, Vector3C(1, 2, 3));
}

TEST(ParamKindsTest, IntKeysHoldAndClampOnRead) {
  auto p = own(IntParamC::create(nullptr, "i", 0, 0, 1, true, 0, 5, 1));
  p->add_flags(ParamC::FLAG_ANIMATED);
  // 7 lies above the maximum of 5.
  std::int32_t a = 3, b = 7;
  p->set_value(0, &a);
  p->set_value(100, &b);  // clamped to 5 on set
  std::int32_t v = 0;
  // Int keys do not blend: 3 holds right up to the next key. A linear blend from 3 to 5 would
  // already be at about 4.98 here.
  p->get_value(99, &v);
  EXPECT_EQ(v, 3);
  p->get_value(100, &v);
  EXPECT_EQ(v, 5);
  // A key value outside the range (from a document) is clamped on read.
  const float big = 50.0f;
  // Writing through the key itself goes past the clamp in set_value, as loading does. Int keys
  // hold their value as a float, hence the float 50.
  p->get_controller()->get_key(1)->as_spline_key()->set_values(&big);
  p->get_value(100, &v);
  EXPECT_EQ(v, 5);
}

TEST(ParamKindsTest, TextIsBoundedOnSaveAndCopiedLikeStrncpy) {
  const std::string long_text(1500, 'x');
  auto t = own(TextParamC::create(nullptr, "t", long_text.c_str(), 0, 1));
  auto loaded = own(TextParamC::create(nullptr, "t", "", 0, 1));
  // The saved text is cut to 1,024 of its 1,500 characters, while the parameter in memory was
  // created with all of them.
  WrappedReaderC reader(save_wrapped(t.get()));
  ASSERT_EQ(reader.load(loaded.get()), 0);
  EXPECT_EQ(std::string(loaded->get_value(0, nullptr, 0)), std::string(1024, 'x'));

  t->set_value(0, "abc");
  char buffer[6];
  // The filler shows which bytes get written: with a size of 5, "abc" is padded with two zeros and
  // the sixth byte stays '#'.
  std::memset(buffer, '#', sizeof buffer);
  t->get_value(0, buffer, 5);
  EXPECT_EQ(std::string(buffer, 6), std::string("abc\0\0#", 6));
  t->get_value(0, buffer, 2);
  EXPECT_EQ(buffer[0], 'a');
  EXPECT_EQ(buffer[1], 'b');  // no terminator added
}

// Gives each test two files whose scenes differ in class ID (11 and 12), a handle without a scene,
// and an effect that logs. The effect is declared last, so it is destroyed before the handles its
// parameter may still refer to, and the handles before their scenes.
class FileParamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_a = own(new RecordingImportableC(nullptr, ClassIdC(0, 11)));
    scene_b = own(new RecordingImportableC(nullptr, ClassIdC(0, 12)));
    handle_a = own(new FileHandleC());
    handle_a->set_importable(scene_a.get());
    handle_b = own(new FileHandleC());
    handle_b->set_importable(scene_b.get());
    folder = own(new FileHandleC());
    effect.reset(new RecordingEffectC(log));
  }

  CallLogPtr log = std::make_shared<CallLogC>();
  ReleasablePtr<RecordingImportableC> scene_a, scene_b;
  ReleasablePtr<FileHandleC> handle_a, handle_b, folder;
  ReleasablePtr<RecordingEffectC> effect;
};

TEST_F(FileParamTest, FiltersDecideWhatIsStored) {
  FileParamC* p = effect->file_param();
  // Scene b has class 12, so its handle is refused.
  p->set_class_filter(ClassIdC(0, 11));
  p->set_value(0, handle_b.get());
  EXPECT_EQ(p->get_file(0), nullptr);
  EXPECT_EQ(log->lines().back(), "changed 0 6 0");  // notified all the same
  p->set_value(0, handle_a.get());
  EXPECT_EQ(p->get_file(0), handle_a.get());
  // A handle without an importable cannot match the class filter. A refused file does not leave
  // the old one in place: handle_a was stored and the parameter is now empty.
  p->set_value(0, folder.get());
  EXPECT_EQ(p->get_file(0), nullptr);
  // NULL_CLASSID lifts the class filter, so the super class alone decides from here on.
  p->set_class_filter(NULL_CLASSID);
  p->set_super_class_filter(SUPERCLASS_IMAGEIMPORT);
  p->set_value(0, handle_a.get());
  EXPECT_EQ(p->get_file(0), nullptr);
  p->set_super_class_filter(SUPERCLASS_IMPORT);
  p->set_value(0, handle_a.get());
  EXPECT_EQ(p->get_file(0), handle_a.get());
}

TEST_F(FileParamTest, FileTimeTruncatesTowardZero) {
  FileParamC* p = effect->file_param();
  p->set_value(0, handle_a.get());
  p->set_time_offset(0, 10);
  p->set_time_scale(0, 0.5f);
  // The file time is (time + offset) * scale with the fraction cut off: (30 + 10) * 0.5 = 20, and
  // (-13 + 10) * 0.5 = -1.5 gives -1. For INT32_MAX the sum must not wrap. It comes to 2147483648
  // in float precision, and half of that is 1073741824.
  const struct { std::int32_t time, file_time; } cases[] = {{30, 20}, {-13, -1}, {-10, 0}, {INT32_MAX, 1073741824}};
  for (const auto& tc : cases) {
    FileHandleC* file = nullptr;
    // None of the cases expects 99, so a call that leaves the file time unwritten fails.
    std::int32_t file_time = 99;
    p->get_value(tc.time, &file, &file_time);
    EXPECT_EQ(file, handle_a.get());
    EXPECT_EQ(file_time, tc.file_time) << tc.time;
  }
  // 15 * 1e30 does not fit in 32 bits, so the result stops at INT32_MAX.
  p->set_time_scale(0, 1e30f);
  FileHandleC* file = nullptr;
  std::int32_t file_time = 0;
  p->get_value(5, &file, &file_time);
  EXPECT_EQ(file_time, INT32_MAX);
}

TEST_F(FileParamTest, DurationUsesTheScaleInForce) {
  FileParamC* p = effect->file_param();
  // -1 stands for no length, here because there is no file.
  EXPECT_EQ(p->get_file_duration(0, nullptr), -1);
  p->set_value(0, handle_a.get());
  EXPECT_EQ(p->get_file_duration(0, nullptr), -1);  // still picture
  scene_a->set_duration(1000);
  // The scene's length is divided by the scale and cut to a whole number: 1000 / 3 gives 333. A
  // scale of 0 would divide by zero, so it answers -1 below.
  p->set_time_scale(0, 3.0f);
  EXPECT_EQ(p->get_file_duration(0, nullptr), 333);
  p->set_time_scale(0, 0.0f);
  EXPECT_EQ(p->get_file_duration(0, nullptr), -1);  // no usable length
  // The scale is still 0 at this point, yet the scene's own 2 and 8 come back: start and end time
  // are not scaled.
  scene_a->set_time_range(2.0f, 8.0f);
  EXPECT_FLOAT_EQ(p->get_file_end_time(0, nullptr), 8.0f);
  EXPECT_FLOAT_EQ(p->get_file_start_time(0, nullptr), 2.0f);
}

TEST_F(FileParamTest, AnimatedFileKeysGiveTheKeyInForce) {
  FileParamC* p = effect->file_param();
  p->add_flags(ParamC::FLAG_ANIMATED);
  p->set_value(100, handle_a.get());
  p->set_value(200, handle_b.get());
  // At the time of an existing key, scale and offset go into that key, so the count stays at 2.
  // The key at 100 keeps the scale 1.
  p->set_time_scale(200, 2.0f);
  p->set_time_offset(100, 7);
  ASSERT_EQ(p->get_controller()->get_key_count(), 2);
  // Before the first key its file is already in force, and after the last key that one's file
  // stays.
  EXPECT_EQ(p->get_file(50), handle_a.get());
  EXPECT_EQ(p->get_file(199), handle_a.get());
  EXPECT_EQ(p->get_file(500), handle_b.get());
  EXPECT_EQ(p->get_time_offset(150), 7);
  EXPECT_FLOAT_EQ(p->get_time_scale(250), 2.0f);
  EXPECT_FLOAT_EQ(p->get_time_scale(50), 1.0f);

  // Starting from zero, the count shows what the parameter adds: handle_a sits in one key and is
  // counted once.
  handle_a->reset_ref_count();
  p->add_file_references();
  EXPECT_EQ(handle_a->get_ref_count(), 1);
  // The change is reported at time 200, that of the key holding handle_b.
  EXPECT_EQ(p->on_file_changed(handle_b.get()), 0);
  EXPECT_EQ(log->lines().back(), "changed 0 6 200");
}

TEST_F(FileParamTest, SavesFileChunksOnlyWithAFile) {
  FileParamC* p = effect->file_param();
  // The class filter belongs to the data saved along with a file. With no file set it is not
  // written, and loading leaves the filters of the target as they were.
  p->set_class_filter(ClassIdC(0, 11));
  const auto bare = save_wrapped(p);
  auto fresh = own(FileParamC::create(nullptr, "f", SUPERCLASS_IMPORT, NULL_CLASSID, 6, 8, true));
  WrappedReaderC reader(bare);
  ASSERT_EQ(reader.load(fresh.get()), 0);
  EXPECT_EQ(fresh->get_super_class_filter(), SuperClassIdC(SUPERCLASS_IMPORT));  // kept
  EXPECT_EQ(reader.reader().get_file_patch_count(), 0);
  EXPECT_EQ(bare.size(), 4u + 12u + 20u);  // wrapper and the 0x1000 chunk only

  // A file is saved as its save index, not as a pointer. On load the reader records a patch with
  // that index, 3, from which the handle can be filled in later.
  handle_a->set_save_index(3);
  p->set_value(0, handle_a.get());
  p->set_time_offset(0, -4);
  WrappedReaderC with_file(save_wrapped(p));
  ASSERT_EQ(with_file.load(fresh.get()), 0);
  ASSERT_EQ(with_file.reader().get_file_patch_count(), 1);
  EXPECT_EQ(with_file.reader().get_file_patch_index(0), 3);
  EXPECT_EQ(fresh->get_class_filter(), ClassIdC(0, 11));
  EXPECT_EQ(fresh->get_time_offset(0), -4);
}

TEST(ParamKindsTest, UnanimatedFlagWordIgnoresLoadedKeys) {
  auto p = own(FloatParamC::create(nullptr, "f", 1.0f, 0, 1, true, 0, 0, 0.1f));
  p->add_flags(ParamC::FLAG_ANIMATED);
  float v = 4.0f;
  p->set_value(0, &v);
  v = 1.0f;
  // Clearing the flag leaves the key with 4.0 in the controller, so the 1.0 set next goes to the
  // stored value and both get saved.
  p->del_flags(ParamC::FLAG_ANIMATED);
  p->set_value(0, &v);
  const auto bytes = save_wrapped(p.get());
  auto loaded = own(FloatParamC::create(nullptr, "f", 0.0f, 0, 1, true, 0, 0, 0.1f));
  // Set on purpose to differ from the saved flag word: loading has to clear it again, or get_value
  // would read the key and give 4.0.
  loaded->add_flags(ParamC::FLAG_ANIMATED);
  WrappedReaderC reader(bytes);
  ASSERT_EQ(reader.load(loaded.get()), 0);
  EXPECT_EQ(loaded->get_controller()->get_key_count(), 1);
  float out = 0;
  loaded->get_value(0, &out);
  EXPECT_FLOAT_EQ(out, 1.0f);
}

// The bytes of each numeric kind without keys, written field by field as the
// document layout has them: chunk 0x1000 (flags, extent, the controller's
// settings chunk), then the value chunk.
TEST(ParamKindsTest, NumericKindsSaveTheDocumentLayout) {
  // In the flag words passed in, 0x80 is common to all kinds, 0x200 goes with animatable and 0x400
  // with a real range. An animatable parameter with a range thus has 0x680, and one without a
  // range 0x280.
  auto layout = [](std::uint32_t flags, std::uint8_t count, std::uint8_t kind, std::uint32_t value_chunk,
                   const std::function<void(ChunkWriterC&)>& values) {
    return write_wrapped([&](ChunkWriterC& w) {
      w.begin_chunk(0x1000, 1);
      w.write_u32(flags);
      w.write_i32(60);
      w.begin_chunk(0x1000, 1);
      // The first byte is the number of floats in a key, from 1 for int and float to 4 for a
      // colour; the second is the number of the kind.
      const std::uint8_t b[4] = {count, kind, 1, 1};
      w.write(b, 4);
      w.end_chunk();
      w.end_chunk();
      w.begin_chunk(value_chunk, 1);
      values(w);
      w.end_chunk();
    });
  };
  auto floats = [](std::initializer_list<float> fs) {
    return [fs](ChunkWriterC& w) {
      for (float f : fs) w.write_float(f);
    };
  };
  auto i = own(IntParamC::create(nullptr, "i", 5, 0, 2, true, -2, 9, 3));
  i->add_label(1, "One");
  EXPECT_EQ(save_wrapped(i.get()), write_wrapped([&](ChunkWriterC& w) {
              const auto body = layout(0x680, 1, 1, 0x2000, [](ChunkWriterC& v) {
                // Value, increment, minimum, maximum: the order differs from that of the create
                // arguments. The float and vector kinds use it too.
                for (std::int32_t n : {5, 3, -2, 9}) v.write_i32(n);
              });
              // layout() returns bytes with a wrapper of their own, 16 bytes long. The outer
              // write_wrapped adds one again, so the inner one has to go.
              w.write(body.data() + 16, body.size() - 16);  // without the wrapper
              w.begin_chunk(0x2001, 1);
              w.write_string("One");
              w.write_i32(1);
              w.end_chunk();
            }));
  auto f = own(FloatParamC::create(nullptr, "f", 0.5f, 0, 1, false, -1.0f, 2.0f, 0.25f));
  EXPECT_EQ(save_wrapped(f.get()), layout(0x480, 1, 2, 0x3000, floats({0.5f, 0.25f, -1.0f, 2.0f})));
  auto v2 =
      own(Vector2ParamC::create(nullptr, "v", Vector2C(1, 2), 0, 0x81, true, Vector2C(0, 0), Vector2C(0, 0), 0.1f));
  EXPECT_EQ(save_wrapped(v2.get()), layout(0x280, 2, 3, 0x4000, floats({1, 2, 0.1f, 0, 0, 0, 0})));
  auto v3 = own(Vector3ParamC::create(nullptr, "v", Vector3C(1, 2, 3), 0, 1, true, Vector3C(-1, -1, -1),
                                      Vector3C(4, 5, 6), 0.5f));
  EXPECT_EQ(save_wrapped(v3.get()), layout(0x680, 3, 4, 0x5000, floats({1, 2, 3, 0.5f, -1, -1, -1, 4, 5, 6})));
  auto c = own(ColorParamC::create(nullptr, "c", ColorC(2, 0.5f, 0.25f, 1), 0, 0x10, true));
  // A colour writes just its four channels, as its range and increment are fixed. The red of 2
  // shows that saving does not clamp.
  EXPECT_EQ(save_wrapped(c.get()), layout(0x280, 4, 5, 0x6000, floats({2, 0.5f, 0.25f, 1})));

  // And each loads back into a parameter created with other values.
  auto f2 = own(FloatParamC::create(nullptr, "f", 0.0f, 0, 1, false, 0.0f, 0.0f, 0.01f));
  WrappedReaderC reader(save_wrapped(f.get()));
  ASSERT_EQ(reader.load(f2.get()), 0);
  EXPECT_EQ(save_wrapped(f2.get()), save_wrapped(f.get()));
}

TEST(ParamKindsTest, DuplicateIsDeepAndCloneShares) {
  auto p = own(FloatParamC::create(nullptr, "f", 1.0f, 3, 1, true, 0, 0, 0.1f));
  p->add_flags(ParamC::FLAG_ANIMATED);
  float v = 2.0f;
  p->set_value(10, &v);
  auto dup = own(static_cast<FloatParamC*>(p->duplicate()));
  // A duplicate gets its own controller and keys, so editing its animation leaves the source
  // alone. A clone, below, points to the same controller.
  ASSERT_NE(dup->get_controller(), p->get_controller());
  EXPECT_EQ(dup->get_controller()->get_key_count(), 1);
  EXPECT_NE(dup->get_controller()->get_key(0), p->get_controller()->get_key(0));
  EXPECT_EQ(dup->get_id(), 3);
  EXPECT_STREQ(dup->get_name(), "f");
  {
    // The inner scope releases the clone before p is used again. The shared controller must
    // survive that, so the clone may drop no more than its own hold on it.
    auto undo = own(static_cast<FloatParamC*>(p->clone()));
    EXPECT_EQ(undo->get_controller(), p->get_controller());
  }
  EXPECT_EQ(p->get_controller()->get_key_count(), 1);  // still alive after the undo copy went
}

TEST(ParamGroupTest, LoadMatchesByIdAndKind) {
  auto log = std::make_shared<CallLogC>();
  ReleasablePtr<RecordingEffectC> source(new RecordingEffectC(log));
  float amount = 0.75f;
  source->float_param()->set_value(0, &amount);
  std::int32_t count = 7;
  source->int_param()->set_value(0, &count);
  const auto stored = save_wrapped(source->group());

  // Parameter chunks for an ID the group lacks, and a kind that disagrees.
  const auto altered = write_wrapped([&](ChunkWriterC& w) {
    // A parameter's chunk ID is 0x2000 plus its ID. The first number inside is the kind, where 2
    // is float as in the layout test.
    w.begin_chunk(0x2000 + 99, 1);
    w.write_u32(2);
    w.end_chunk();
    w.begin_chunk(0x2000 + 0, 1);  // int parameter stored as a float
    w.write_u32(2);
    w.begin_chunk(0x3000, 1);
    // 123 would be easy to spot if the float data ended up in the int parameter.
    for (int i = 0; i < 4; ++i) w.write_float(123.0f);
    w.end_chunk();
    w.end_chunk();
    w.begin_chunk(0x2000 + 1, 7);  // the version is not examined
    w.write_u32(2);
    w.begin_chunk(0x3000, 1);
    for (float f : {0.25f, 0.1f, 0.0f, 0.0f}) w.write_float(f);
    w.end_chunk();
    w.end_chunk();
  });

  ReleasablePtr<RecordingEffectC> target(new RecordingEffectC(log));
  WrappedReaderC reader(stored);
  // A group answers 1 on success, where a single parameter answers 0.
  EXPECT_EQ(reader.load(target->group()), 1);
  std::int32_t i = 0;
  float f = 0;
  target->int_param()->get_value(0, &i);
  target->float_param()->get_value(0, &f);
  EXPECT_EQ(i, 7);
  EXPECT_FLOAT_EQ(f, 0.75f);
  EXPECT_EQ(save_wrapped(target->group()), stored);

  WrappedReaderC second(altered);
  EXPECT_EQ(second.load(target->group()), 1);
  target->int_param()->get_value(0, &i);
  target->float_param()->get_value(0, &f);
  EXPECT_EQ(i, 7);  // skipped: kind disagrees
  EXPECT_FLOAT_EQ(f, 0.25f);
}

TEST(ParamGroupTest, ListOperationsAndOrder) {
  auto group = own(ParamListGroupC::create(nullptr, "G", 4));
  EXPECT_EQ(group->get_flags(), 0x40u);
  EXPECT_EQ(group->on_param_changed(1, 2), 0);  // no owner
  group->add_param(nullptr);
  EXPECT_EQ(group->get_param_count(), 0);
  // These go in without own(), since they are handed over to the group.
  group->add_param(FloatParamC::create(group.get(), "b", 0, 9, 1, true, 0, 0, 0.1f));
  group->add_param(FloatParamC::create(group.get(), "a", 0, 2, 1, true, 0, 0, 0.1f));
  group->add_param(IntParamC::create(group.get(), "dup", 0, 2, 1, true, 0, 0, 1));
  // Two parameters share ID 2. The search runs in the order added and stops at the first, "a".
  EXPECT_STREQ(group->find_param(2)->get_name(), "a");
  EXPECT_EQ(group->get_param(-1), nullptr);
  EXPECT_EQ(group->get_param(3), nullptr);
  // 3 is one past the last index, so nothing is removed.
  group->remove_param(3);
  EXPECT_EQ(group->get_param_count(), 3);

  // Saved in the order added: 0x1000, 0x2009, 0x2002, 0x2002.
  const auto bytes = save_wrapped(group.get());
  std::vector<std::uint32_t> ids;
  WrappedReaderC reader(bytes);
  // Closing a chunk without reading it skips its contents, so the loop sees the top-level IDs
  // alone.
  while (reader.reader().open_chunk() == CHUNK_OK) {
    ids.push_back(reader.reader().get_chunk_id());
    reader.reader().close_chunk();
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x1000, 0x2009, 0x2002, 0x2002}));

  // Two parameters with one ID: only the first is loaded, from every chunk.
  auto target = own(ParamListGroupC::create(nullptr, "G", 4));
  target->add_param(FloatParamC::create(target.get(), "a", 0, 2, 1, true, 0, 0, 0.1f));
  // Created with 5, while the float saved under ID 2 holds 0. Still reading 5 after the load shows
  // that the chunk did not reach this second parameter.
  target->add_param(FloatParamC::create(target.get(), "a2", 5, 2, 1, true, 0, 0, 0.1f));
  WrappedReaderC load(bytes);
  EXPECT_EQ(load.load(target.get()), 1);
  float v = 0;
  static_cast<FloatParamC*>(target->get_param(1))->get_value(0, &v);
  EXPECT_FLOAT_EQ(v, 5.0f);
}

}  // namespace
