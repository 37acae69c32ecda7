/*
 * Tests the time limit of a frame with a fake time that moves only when told to. A frame opens
 * with begin_frame and closes with end_frame; between them is_over and poll tell whether the limit
 * has passed, and the first to find it so has its kind and name written to the debug output. Poll
 * saves readings of the time by counting steps.
 */
#include "core/player/frame_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/debug_output.h"
#include "tests/support/count_lines.h"
#include "tests/support/fake_frame_time.h"

namespace {

TEST(FrameClock, AFrameIsOverOnlyPastTheLimitAndOnlyWhileOpen) {
  FakeFrameTimeC time;
  platform::DebugOutputCapture capture;
  FrameClockC clock;
  EXPECT_FALSE(clock.is_open());
  time.advance(5000);
  EXPECT_FALSE(clock.is_over("Layer", "a")) << "no frame";

  clock.begin_frame();
  const std::uint64_t first = clock.get_serial();
  // The limit itself still belongs to the frame; one millisecond more ends it.
  time.advance(FrameClockC::FRAME_TIME_LIMIT_MS);
  EXPECT_FALSE(clock.is_over("Layer", "a")) << "at the limit";
  time.advance(1);
  EXPECT_TRUE(clock.is_over("Layer", "a"));
  EXPECT_TRUE(clock.was_found_over());
  clock.end_frame();
  EXPECT_FALSE(clock.is_over("Layer", "a"));
  EXPECT_FALSE(clock.was_found_over());

  // The next frame starts whole, with the next serial.
  clock.begin_frame();
  EXPECT_EQ(clock.get_serial(), first + 1);
  EXPECT_FALSE(clock.was_found_over());
  EXPECT_FALSE(clock.is_over("Layer", "a"));
  clock.end_frame();
}

TEST(FrameClock, StandardErrorNamesWhatWasCutOnce) {
  FakeFrameTimeC time;
  platform::DebugOutputCapture capture;
  FrameClockC clock;
  // Both questions come after the limit, the layer's first, so in each frame the scene finds the
  // frame already over.
  const auto cut_frame = [&](const char* first_name, const char* second_name) {
    clock.begin_frame();
    time.advance(FrameClockC::FRAME_TIME_LIMIT_MS + 1);
    EXPECT_TRUE(clock.is_over("Layer", first_name));
    EXPECT_TRUE(clock.is_over("Scene", second_name));
    clock.end_frame();
  };
  cut_frame("intro", "forge.oxa");
  // The layer of this frame was named before, so it adds no line; the empty name in the next frame
  // counts as a new one and is printed as (unnamed).
  cut_frame("intro", "hall.oxa");
  cut_frame("", "hall.oxa");
  EXPECT_EQ(capture.text(),
            "Layer 'intro': what a frame draws past 1000 ms is left out.\n"
            "Layer '(unnamed)': what a frame draws past 1000 ms is left out.\n");
  EXPECT_EQ(CountLines(capture.text(), "Scene"), 0) << "one line a frame: what was found over first";
}

TEST(FrameClock, PollingReadsTheTimeEveryFewSteps) {
  FakeFrameTimeC time;
  FrameClockC clock;
  clock.begin_frame();
  // Counted after begin_frame, so a reading made there does not matter.
  const int begun = time.readings();
  // One step short of POLL_STEPS, so the poll after this loop is the first to read.
  for (std::size_t i = 1; i < FrameClockC::POLL_STEPS; ++i) EXPECT_FALSE(clock.poll(1, "Scene", "s.oxa"));
  EXPECT_EQ(time.readings(), begun);
  EXPECT_FALSE(clock.poll(1, "Scene", "s.oxa"));
  EXPECT_EQ(time.readings(), begun + 1);
  // A large step, however large, reads at once.
  EXPECT_FALSE(clock.poll(SIZE_MAX, "Scene", "s.oxa"));
  EXPECT_EQ(time.readings(), begun + 2);
  time.advance(FrameClockC::FRAME_TIME_LIMIT_MS + 1);
  EXPECT_TRUE(clock.poll(FrameClockC::POLL_STEPS, "Scene", "s.oxa"));
  // Once over, the answer comes without reading.
  EXPECT_TRUE(clock.poll(1, "Scene", "s.oxa"));
  EXPECT_TRUE(clock.is_over("Scene", "s.oxa"));
  // Only the poll that found the frame over read the time; the two questions after it did not.
  EXPECT_EQ(time.readings(), begun + 3);
  clock.end_frame();
}

}  // namespace
