/*
 * Exercises the message queue: posting, peeking with and without removal, and translating key
 * presses into characters. Messages for a null window are queued, while those for a dead window
 * are refused. The queue outlives a single test, so the fixture empties it before and after each
 * one.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { discard_messages(); }
  void TearDown() override { discard_messages(); }
};

TEST_F(MessagesTest, PostedMessagesComeOutOneAtATimeInOrder) {
  ASSERT_TRUE(post_message(nullptr, 0x806E, 1, 2));
  ASSERT_TRUE(post_message(nullptr, MSG_USER, 3, 4));
  MessageC message;
  // Passing false leaves the message queued, so the next peek returns the same one.
  ASSERT_TRUE(peek_message(message, nullptr, false));
  EXPECT_EQ(message.message, 0x806EU);
  ASSERT_TRUE(peek_message(message, nullptr, true));
  EXPECT_EQ(message.message, 0x806EU);
  EXPECT_EQ(message.wparam, 1U);
  EXPECT_EQ(message.lparam, 2);
  ASSERT_TRUE(peek_message(message, nullptr, true));
  EXPECT_EQ(message.message, MSG_USER);
  EXPECT_FALSE(peek_message(message, nullptr, true));
}

TEST_F(MessagesTest, DeadWindowsTakeNoMessages) {
  // A made-up handle that belongs to no window; it must be recognised as dead without being
  // followed.
  auto* stale = reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(0x1000));
  EXPECT_FALSE(post_message(stale, MSG_CLOSE, 0, 0));
  EXPECT_EQ(send_message(stale, MSG_CLOSE, 0, 0), 0);
  EXPECT_EQ(dispatch_message(MessageC{stale, MSG_CLOSE, 0, 0}), 0);
  MessageC message;
  EXPECT_FALSE(peek_message(message, nullptr, true));
  EXPECT_FALSE(inject_key_event(stale, KEY_ESCAPE, true));
  EXPECT_FALSE(inject_close_event(nullptr));
}

TEST_F(MessagesTest, TranslateTurnsControlKeysIntoCharactersTakenNext) {
  // This message waits in the queue throughout the loop, so each character has to overtake it to
  // be taken next.
  ASSERT_TRUE(post_message(nullptr, MSG_USER, 0, 0));
  const struct {
    std::uintptr_t key;
    bool character;
  } cases[] = {{KEY_ESCAPE, true}, {KEY_RETURN, true}, {KEY_BACK, true},
               {KEY_TAB, true},    {'A', false},       {KEY_LEFT, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(translate_message(MessageC{nullptr, MSG_KEYDOWN, c.key, 1}), c.character) << c.key;
    MessageC message;
    // Removes only characters; MSG_USER stays queued for the next case.
    ASSERT_TRUE(peek_message(message, nullptr, c.character));
    if (c.character) {
      EXPECT_EQ(message.message, MSG_CHAR);
      EXPECT_EQ(message.wparam, c.key);
    } else {
      EXPECT_EQ(message.message, MSG_USER);
    }
  }
  EXPECT_FALSE(translate_message(MessageC{nullptr, MSG_KEYUP, KEY_ESCAPE, 1}));
}

}  // namespace
