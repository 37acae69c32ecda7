/*
 * Runs real windows and OpenGL contexts through creation, messages, resizing and destruction. The
 * windows share one procedure, which writes what it receives into a common log, so tests can check
 * both what was queued and what reached the procedure. SetUp starts video, throws away waiting
 * messages and empties the log, in that order, so nothing from an earlier test is counted. Tests
 * that inspect the queue first drain what creating the window left there.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display_modes.h"
#include "platform/gl_context.h"
#include "platform/messages.h"

namespace {

using namespace platform;

// One log for the whole program, reachable from the plain function the window calls; entries stay
// until a test or SetUp clears them.
std::vector<std::string>& calls() {
  static std::vector<std::string> lines;
  return lines;
}

// Logs a message as "number wparam" before acting on it. The creation parameter arrives in lparam
// and is kept as user data; the value 7 makes the procedure answer -1 and so refuse the window.
std::intptr_t recording_proc(WindowHandle window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  calls().push_back(std::to_string(message) + " " + std::to_string(wparam));
  if (message == MSG_CREATE) {
    set_window_user_data(window, reinterpret_cast<void*>(lparam));
    return reinterpret_cast<std::intptr_t>(get_window_user_data(window)) == 7 ? -1 : 0;
  }
  return default_window_proc(window, message, wparam, lparam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_video());
    discard_messages();
    calls().clear();
  }

  // param becomes the window's user data, and 7 asks for a refused creation, so a test that needs
  // a live window must pass another number.
  static WindowHandle make(std::uintptr_t param, unsigned flags = 0) {
    WindowDescC desc;
    desc.title = "test window";
    desc.width = 48;
    desc.height = 32;
    desc.flags = flags;
    desc.procedure = &recording_proc;
    desc.create_param = reinterpret_cast<void*>(param);
    return create_window(desc);
  }

  // Takes and dispatches every waiting message of the window; the numbers taken.
  static std::vector<std::uint32_t> drain(WindowHandle window) {
    std::vector<std::uint32_t> taken;
    // Peeking goes on for 50 rounds even after the queue was empty, to catch messages that arrive
    // late or are queued by the dispatching itself.
    for (int i = 0; i < 50; ++i) {
      MessageC message;
      while (peek_message(message, window, true)) {
        taken.push_back(message.message);
        translate_message(message);
        dispatch_message(message);
      }
    }
    return taken;
  }
};

TEST_F(WindowTest, CreateAndDestroyReachTheProcedure) {
  // Counts are compared with this starting value, so windows left open elsewhere do not matter.
  const int before = live_window_count();
  WindowHandle window = make(5);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(calls().front(), "1 0");
  EXPECT_EQ(get_window_user_data(window), reinterpret_cast<void*>(5));
  EXPECT_EQ(get_window_title(window), "test window");
  int width = 0;
  int height = 0;
  ASSERT_TRUE(get_client_size(window, width, height));
  EXPECT_EQ(width, 48);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(live_window_count(), before + 1);
  destroy_window(window);
  EXPECT_EQ(calls().back(), "2 0");
  EXPECT_FALSE(is_window(window));
  EXPECT_EQ(live_window_count(), before);
  destroy_window(window);  // a dead handle is ignored

  // A procedure that refuses creation leaves no window and gets no MSG_DESTROY.
  calls().clear();
  EXPECT_EQ(make(7), nullptr);
  EXPECT_EQ(calls(), std::vector<std::string>{"1 0"});
  EXPECT_EQ(live_window_count(), before);
}

TEST_F(WindowTest, KeysCloseAndPostsShareOneQueue) {
  WindowHandle window = make(1);
  WindowHandle other = make(2);
  ASSERT_TRUE(window != nullptr && other != nullptr);
  drain(window);
  drain(other);
  ASSERT_TRUE(inject_key_event(window, KEY_ESCAPE, true));
  ASSERT_TRUE(post_message(other, MSG_USER, 0, 0));
  ASSERT_TRUE(post_message(window, 0x806E, 0, 0));
  // Messages of another window stay queued.
  const std::vector<std::uint32_t> taken = drain(window);
  // The message posted last is taken first, ahead of the key event. MSG_CHAR was not injected:
  // translate_message makes it from the key press while draining.
  const std::vector<std::uint32_t> expected = {0x806E, MSG_KEYDOWN, MSG_CHAR};
  EXPECT_EQ(taken, expected);
  MessageC message;
  // A null window takes messages of any window, which shows that draining the first one left this
  // message alone.
  ASSERT_TRUE(peek_message(message, nullptr, true));
  EXPECT_EQ(message.window, other);
  EXPECT_EQ(message.message, MSG_USER);

  // Close goes to the procedure; the default procedure destroys the window.
  ASSERT_TRUE(inject_close_event(window));
  EXPECT_EQ(drain(window), std::vector<std::uint32_t>{MSG_CLOSE});
  EXPECT_FALSE(is_window(window));
  // Messages posted to a destroyed window are gone with it.
  post_message(other, MSG_USER, 0, 0);
  destroy_window(other);
  EXPECT_FALSE(peek_message(message, nullptr, true));
}

TEST_F(WindowTest, QuietWindowsQueueNothingAndResizesReportTheDrawable) {
  WindowHandle quiet = make(1, WINDOW_QUIET | WINDOW_HIDDEN);
  ASSERT_NE(quiet, nullptr);
  inject_key_event(quiet, 'A', true);
  EXPECT_TRUE(drain(quiet).empty());
  destroy_window(quiet);

  WindowHandle window = make(1, WINDOW_OPENGL | WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr);
  drain(window);
  move_window(window, 0, 0, 80, 50);
  // The size may be reported late, so the queue is polled up to 100 times. lparam holds the height
  // in its upper 16 bits and the width in the lower: 50 and 80 give 3276880.
  bool sized = false;
  for (int i = 0; i < 100 && !sized; ++i) {
    MessageC message;
    while (peek_message(message, window, true)) {
      if (message.message == MSG_SIZE && message.lparam == ((50 << 16) | 80)) sized = true;
    }
  }
  EXPECT_TRUE(sized);
  destroy_window(window);
}

TEST_F(WindowTest, ContextsShareTexturesAndCurrentIsTracked) {
  WindowHandle window = make(1, WINDOW_OPENGL | WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr);
  GlContextHandle first = create_gl_context(window, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(current_context(), first);
  GlContextHandle second = create_gl_context(window, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(current_context(), second);
  EXPECT_EQ(current_window(), window);
  {
    // Its destructor makes the second context current again when the block ends.
    SavedCurrentC saved;
    EXPECT_TRUE(make_current(nullptr, nullptr));
    EXPECT_EQ(current_context(), nullptr);
  }
  EXPECT_EQ(current_context(), second);
  delete_gl_context(second);
  EXPECT_EQ(current_context(), nullptr);
  // Destroying the window with its context current leaves nothing current.
  EXPECT_TRUE(make_current(window, first));
  destroy_window(window);
  EXPECT_EQ(current_context(), nullptr);
  // The context handle outlives its window and still has to be deleted. After that, both handles
  // are dead and making them current must fail.
  delete_gl_context(first);
  EXPECT_FALSE(make_current(window, first));
}

TEST_F(WindowTest, DisplayModesAndCursorCount) {
  const std::vector<DisplayModeC> modes = display_modes();
  ASSERT_FALSE(modes.empty());
  EXPECT_GT(modes.front().width, 0);
  const int bits = desktop_bits_per_pixel();
  EXPECT_TRUE(bits == 24 || bits == 32) << bits;
  // The calls move a counter that starts at 0. Two hides and two shows bring it back to 0, so the
  // cursor is left as it was found.
  EXPECT_EQ(show_cursor(false), -1);
  EXPECT_EQ(show_cursor(false), -2);
  EXPECT_EQ(show_cursor(true), -1);
  EXPECT_EQ(show_cursor(true), 0);
}

}  // namespace
