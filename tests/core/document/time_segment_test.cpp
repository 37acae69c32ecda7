/*
 * Tests a time segment whose keys, taken in pairs, switch visibility on and off. Key times are
 * stored relative to the segment's start, while the segment's own methods take and return absolute
 * times. The tests cover interval edges, loading of older chunk forms with sorting, byte-stable
 * saving, and edits reported to an undo record.
 */
#include "core/document/time_segment.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/params/key.h"
#include "tests/support/recording_undo.h"
#include "tests/support/wrapped_chunk.h"

namespace {

ReleasablePtr<TimeSegmentC> segment_with(int start, const std::vector<int>& key_times) {
  ReleasablePtr<TimeSegmentC> s(new TimeSegmentC());
  // Keys go in while the start is still 0, so the given times become relative times; setting the
  // start afterwards shifts the whole segment without changing them.
  for (int t : key_times) s->add_key(t);
  s->set_start(start);
  return s;
}

// An interval includes its opening key and excludes its closing one: start 500 with keys 0 and
// 1000 shows 500 to 1499. An odd last key opens nothing, and start plus key beyond INT32_MAX must
// not wrap round to negative times.
TEST(TimeSegmentTest, KeysInPairsOpenAndCloseIntervals) {
  struct Case {
    int start;
    std::vector<int> keys;
    std::vector<int> visible, hidden;
  } cases[] = {
      {500, {0, 1000}, {500, 1000, 1499}, {499, 1500, -1}},
      {0, {0, 1000, 2000, 3000}, {0, 999, 2000, 2999}, {1000, 1999, 3000}},
      {0, {0, 100, 200}, {0, 99}, {100, 200, 5000}},
      {0, {}, {}, {0, 1, -1}},
      {INT32_MAX, {0, 10}, {}, {INT32_MIN, 0}},
  };
  for (const Case& c : cases) {
    auto s = segment_with(c.start, c.keys);
    for (int t : c.visible) EXPECT_TRUE(s->is_visible(t)) << "start " << c.start << " t " << t;
    for (int t : c.hidden) EXPECT_FALSE(s->is_visible(t)) << "start " << c.start << " t " << t;
  }
}

TEST(TimeSegmentTest, LoadsBothSettingsVersionsAndSortsKeys) {
  const auto bytes = write_wrapped([](ChunkWriterC& w) {
    w.begin_chunk(0x1000, 1);
    w.write_i32(250);
    w.write_i32(77);  // dropped
    w.end_chunk();
    for (int t : {300, 100, 200}) {
      w.begin_chunk(0x2000, 2);
      w.write_u8(2);
      w.write_i32(t);
      w.write_u8(0);
      w.end_chunk();
    }
    w.begin_chunk(0x2000, 3);  // unknown version: skipped
    w.write_u8(2);
    w.end_chunk();
    w.begin_chunk(0x2000, 1);  // an old key form: word count and words dropped
    w.write_u8(1);
    w.write_u8(2);
    w.write_u32(0xDEADBEEF);
    w.write_u32(0xFEEDFACE);
    w.write_i32(50);
    w.write_u8(0);
    w.end_chunk();
  });
  ReleasablePtr<TimeSegmentC> s(new TimeSegmentC());
  WrappedReaderC reader(bytes);
  ASSERT_EQ(reader.load(s.get()), 0);
  EXPECT_EQ(s->get_start(), 250);
  // Three version 2 keys and the old one remain; sorted 50, 100, 200, 300 plus start 250 gives 300
  // to 550.
  ASSERT_EQ(s->get_key_count(), 4);
  EXPECT_EQ(s->get_key_time(0), 300);
  EXPECT_EQ(s->get_key_time(3), 550);

  // Save writes version 2 settings and keys in list order; a reload reproduces the bytes.
  const auto saved = save_wrapped(s.get());
  ReleasablePtr<TimeSegmentC> again(new TimeSegmentC());
  WrappedReaderC reader2(saved);
  ASSERT_EQ(reader2.load(again.get()), 0);
  EXPECT_EQ(save_wrapped(again.get()), saved);
}

TEST(TimeSegmentTest, EditsGoThroughTheUndoRecord) {
  auto s = segment_with(100, {0, 50});
  RecordingUndoC undo;
  s->set_undo(&undo);
  KeyC* added = s->add_key(400);  // relative 300
  EXPECT_EQ(added->get_time(), 300);
  EXPECT_EQ(s->find_key(400), added);
  s->set_key_time(2, 90);  // relative -10: moves before the others
  EXPECT_EQ(s->get_key(0), added);
  EXPECT_EQ(s->get_key_time(0), 90);
  s->remove_key(0);
  EXPECT_EQ(s->get_key_count(), 2);
  // One entry each for add_key, set_key_time and remove_key, in that order.
  EXPECT_EQ(undo.calls(), (std::vector<std::string>{"added", "restore", "removed"}));
  s->set_undo(nullptr);
  s->remove_key(5);  // out of range: nothing
  EXPECT_EQ(s->get_key(5), nullptr);

  auto copy = ReleasablePtr<TimeSegmentC>(static_cast<TimeSegmentC*>(s->duplicate()));
  EXPECT_EQ(copy->get_start(), 100);
  ASSERT_EQ(copy->get_key_count(), 2);
  // A duplicate gets keys of its own, so editing one segment leaves the other's keys alone.
  EXPECT_NE(copy->get_key(0), s->get_key(0));
}

}  // namespace
