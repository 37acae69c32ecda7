/*
 * Checks which button a message box reports and where its text goes. While a recorder lives, it
 * takes the calls and answers for the user, so no box opens. Without one, and with
 * SF_NO_MESSAGE_BOX set, the text goes to standard error and the default button is the answer.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

TEST(MessageBoxTest, RecorderAnswersWithTheDefaultButtonOrItsOwn) {
  platform::MessageBoxRecorder recorder;
  EXPECT_EQ(platform::message_box("Loading file failed.", "Load Error", platform::MB_OK), platform::IDOK);
  EXPECT_EQ(platform::message_box("q", "c", platform::MB_YESNO | platform::MB_DEFBUTTON2), platform::IDNO);
  // From here the recorder's own answer replaces the default button, which for MB_OKCANCEL would
  // be IDOK.
  recorder.set_answer(platform::IDCANCEL);
  EXPECT_EQ(platform::message_box(nullptr, nullptr, platform::MB_OKCANCEL), platform::IDCANCEL);
  const auto calls = recorder.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].text, "Loading file failed.");
  EXPECT_EQ(calls[0].caption, "Load Error");
  EXPECT_EQ(calls[1].type, static_cast<unsigned>(platform::MB_YESNO | platform::MB_DEFBUTTON2));
  // Null text is recorded as an empty string.
  EXPECT_EQ(calls[2].text, "");
}

TEST(MessageBoxTest, DefaultAnswers) {
  using namespace platform;
  struct Case {
    unsigned type;
    int answer;
  };
  // The default flag picks a button by position. MB_YESNO has no third button, so MB_DEFBUTTON3
  // falls back to the first, IDYES.
  for (const Case& c :
       {Case{MB_OK | MB_ICONERROR, IDOK}, Case{MB_OKCANCEL, IDOK}, Case{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        Case{MB_YESNO, IDYES}, Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, Case{MB_YESNO | MB_DEFBUTTON3, IDYES}}) {
    EXPECT_EQ(default_message_box_answer(c.type), c.answer) << c.type;
  }
}

TEST(MessageBoxTest, WithoutADisplayTheTextGoesToStandardError) {
  setenv("SF_NO_MESSAGE_BOX", "1", 1);
  testing::internal::CaptureStderr();
  const int answer =
      platform::message_box("Following error occured:", "Fatal Error", platform::MB_YESNO | platform::MB_DEFBUTTON2);
  const std::string err = testing::internal::GetCapturedStderr();
  // Removed again so that the setting does not carry over into later tests in this process.
  unsetenv("SF_NO_MESSAGE_BOX");
  EXPECT_EQ(answer, platform::IDNO);
  EXPECT_NE(err.find("Fatal Error"), std::string::npos);
  EXPECT_NE(err.find("Following error occured:"), std::string::npos);
}

TEST(MessageBoxTest, RecordersMayEndInAnyOrder) {
  auto outer = std::make_unique<platform::MessageBoxRecorder>(platform::IDCANCEL);
  auto inner = std::make_unique<platform::MessageBoxRecorder>(platform::IDNO);
  // The older recorder goes first; the newer one must stay in place and keep answering IDNO, not
  // the older one's IDCANCEL.
  outer.reset();
  EXPECT_EQ(platform::message_box("inner", "c", platform::MB_YESNO), platform::IDNO);
  EXPECT_EQ(inner->calls().size(), 1u);
  inner.reset();
  // With both gone the box falls back to standard error and its default button.
  setenv("SF_NO_MESSAGE_BOX", "1", 1);
  testing::internal::CaptureStderr();
  const int answer = platform::message_box("none left", "c", platform::MB_YESNO);
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("SF_NO_MESSAGE_BOX");
  EXPECT_EQ(answer, platform::IDYES);
  EXPECT_NE(err.find("none left"), std::string::npos);
}
