// The loading window on its own thread: the bar follows the posted percentage in
// its yellow, and the window goes with the thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/dialogs.h"
#include "shell/loading_thread.h"
#include "tests/shell/screen_capture.h"
#include "tests/shell/virtual_display.h"

namespace {

size_t yellow_pixels(const shell_test::Screenshot& shot) {
  size_t n = 0;
  for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
    if (shot.rgb[i] > 235 && shot.rgb[i + 1] > 220 && shot.rgb[i + 1] < 250 && shot.rgb[i + 2] < 60) ++n;
  return n;
}

TEST(LoadingWindowGlTest, BarFillsInYellowWithTheReportsAndTheWindowEndsWithTheThread) {
  // A display of its own: nothing of other tests covers the window.
  shell_test::VirtualDisplay display;
  ASSERT_TRUE(display.ok());
  setenv("DISPLAY", display.name().c_str(), 1);
  shell_test::tool_display() = display.name();
  shell::LoadingThreadC thread;
  thread.start();
  const pid_t self = getpid();
  const std::string window = shell_test::wait_for([self] { return shell_test::dialog_of(self); }, 5000);
  ASSERT_FALSE(window.empty());
  const std::string ppm = shell_test::build_root() + "tests/loading_window.ppm";

  size_t previous = 0;
  for (const float fraction : {0.25f, 0.5f, 1.0f}) {
    thread.report_progress(fraction);
    // A loaded machine redraws late: look again for a while before calling it a fault.
    size_t yellow = 0;
    for (int look = 0; look < 20 && yellow <= previous; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      yellow = yellow_pixels(shell_test::capture_window(window, ppm));
    }
    EXPECT_GT(yellow, previous) << fraction;
    previous = yellow;
  }
  // The bar is 115 pixels wide: full, it holds well over a thousand yellow pixels.
  EXPECT_GT(previous, 1000u);
  // Every control keeps its place inside the 356 x 86 unit window (and a thin frame):
  // none widens it.
  const shell_test::Screenshot whole = shell_test::capture_window(window, ppm);
  EXPECT_LE(whole.width, platform::dialog_units_to_pixels_x(356) + 4);
  EXPECT_LE(whole.height, platform::dialog_units_to_pixels_y(86) + 4);

  thread.stop();
  EXPECT_TRUE(shell_test::dialog_of(self).empty());
}

}  // namespace
