/*
 * Follows debug text to where it ends up: the innermost living capture, or standard error when
 * there is none. Captures register themselves on construction and leave on destruction, in any
 * order.
 */
#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(DebugOutputTest, CapturesAndGoesToStandardErrorOtherwise) {
  testing::internal::CaptureStderr();
  platform::debug_output("to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");

  platform::DebugOutputCapture outer;
  {
    platform::DebugOutputCapture inner;
    platform::debug_outputf("Loading plugin %s...\n", "a.so");
    EXPECT_EQ(inner.text(), "Loading plugin a.so...\n");
  }
  // The inner capture has ended, so text reaches the outer one again; the null text that follows
  // adds nothing.
  platform::debug_output("after\n");
  platform::debug_output(nullptr);
  EXPECT_EQ(outer.text(), "after\n");
}

TEST(DebugOutputTest, FormattedLinesAreCutTo255Characters) {
  platform::DebugOutputCapture capture;
  const std::string long_name(1000, 'n');
  platform::debug_outputf(" * %s\n", long_name.c_str());
  const std::string text = capture.text();
  // The full line would have 3 + 1000 + 1 characters, so the cut also drops the newline.
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 4), " * n");
}

TEST(DebugOutputTest, CapturesMayEndInAnyOrder) {
  auto outer = std::make_unique<platform::DebugOutputCapture>();
  auto inner = std::make_unique<platform::DebugOutputCapture>();
  // Ending the outer capture first must not disturb the inner one.
  outer.reset();
  platform::debug_output("kept\n");
  EXPECT_EQ(inner->text(), "kept\n");
  inner.reset();
  // With both gone the text goes to standard error again, not to a dead capture.
  testing::internal::CaptureStderr();
  platform::debug_output("to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}
