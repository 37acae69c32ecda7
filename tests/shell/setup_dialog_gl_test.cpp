// The setup dialog on a real display, driven from the keyboard: the "Fullscreen"
// box switches the resolution list on and off, and Return plays with the choices
// read from the toolkit's own controls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "shell/setup_dialog.h"
#include "tests/shell/screen_capture.h"
#include "tests/shell/virtual_display.h"

namespace {

// Passes every notice on to the setup dialog's procedure and notes, after each
// toggle of the box, whether the list could be used.
class WatchingProcC final : public platform::DialogProcedureC {
 public:
  explicit WatchingProcC(shell::SetupChoiceC& choice) : m_inner(choice, nullptr) {}
  void on_init(platform::DialogC& dialog) override { m_inner.on_init(dialog); }
  void on_command(platform::DialogC& dialog, int id) override {
    m_inner.on_command(dialog, id);
    if (id == shell::IDC_FULLSCREEN) list_enabled.push_back(dialog.is_enabled(shell::IDC_RESOLUTION));
  }
  std::vector<bool> list_enabled;

 private:
  shell::SetupDialogProcC m_inner;
};

TEST(SetupDialogGlTest, FullscreenBoxSwitchesTheListAndReturnPlaysWithTheChoice) {
  shell_test::VirtualDisplay display;
  ASSERT_TRUE(display.ok());
  setenv("DISPLAY", display.name().c_str(), 1);
  shell_test::tool_display() = display.name();
  ASSERT_TRUE(platform::dialogs_available());

  // The keyboard is driven from a second thread while the dialog runs here.
  std::atomic<bool> done{false};
  std::atomic<int> width{0}, height{0};
  std::thread person([&done, &width, &height] {
    const pid_t self = getpid();
    const std::string dialog = shell_test::wait_for([self] { return shell_test::dialog_of(self); }, 10000);
    if (dialog.empty()) {
      std::fprintf(stderr, "the setup dialog never showed\n");
      std::_Exit(1);  // the modal loop would wait for ever
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const shell_test::Screenshot shot =
        shell_test::capture_window(dialog, shell_test::build_root() + "tests/setup_dialog.ppm");
    width = shot.width;
    height = shot.height;
    // The box has the focus first: two presses of the space bar clear and set it,
    // a third clears it again; Return presses the default button.
    shell_test::press_keys(dialog, "space space space");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int attempt = 0; attempt < 10 && !done; ++attempt) {
      shell_test::press_keys(dialog, "Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (int attempt = 0; attempt < 10 && !done; ++attempt) {
      shell_test::press_keys(dialog, "Escape");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!done) {
      std::fprintf(stderr, "the setup dialog took no key\n");
      std::_Exit(1);
    }
  });

  shell::SetupChoiceC choice;
  choice.full_screen = true;
  WatchingProcC procedure(choice);
  const int result = platform::run_modal_dialog(shell::setup_dialog_template(), procedure);
  done = true;
  person.join();

  EXPECT_EQ(result, shell::ID_PLAY);
  EXPECT_EQ(procedure.list_enabled, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(choice.full_screen);
  EXPECT_EQ(choice.resolution_index, 3) << "the list keeps its selection";
  // The 356 x 86 unit window (and a thin frame): no control widens it.
  EXPECT_GE(width, platform::dialog_units_to_pixels_x(356));
  EXPECT_LE(width, platform::dialog_units_to_pixels_x(356) + 4);
  EXPECT_GE(height, platform::dialog_units_to_pixels_y(86));
  EXPECT_LE(height, platform::dialog_units_to_pixels_y(86) + 4);
  shell_test::tool_display().clear();
}

}  // namespace
