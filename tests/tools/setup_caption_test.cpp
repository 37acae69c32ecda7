#include "tools/setup_caption.h"

#include <gtest/gtest.h>

namespace {

// The show is cut into ten sections, and the setup picture says so.
TEST(SetupCaptionTest, SetupPictureCountsTheShowsSections) {
  EXPECT_EQ(setup_caption::text(), "a real-time show in ten movements");
}

TEST(SetupCaptionTest, CountsReadAsWordsUpToTwenty) {
  struct Case {
    int sections;
    const char* text;
  };
  const Case cases[] = {{1, "a real-time show in one movement"},
                        {6, "a real-time show in six movements"},
                        {20, "a real-time show in twenty movements"},
                        {24, "a real-time show in 24 movements"}};
  for (const Case& c : cases) EXPECT_EQ(setup_caption::text(c.sections), c.text);
}

}  // namespace
