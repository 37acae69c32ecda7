// The program driven as a person would drive it, on the virtual display: the setup
// dialog, Return, the loading window, the show, Esc; and the disk switches. Windows
// are found by the program's process, so tests sharing the display do not mix.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/shell/program_runner.h"
#include "tests/shell/screen_capture.h"
#include "tests/shell/virtual_display.h"

namespace {

using shell_test::ProgramFolder;
using shell_test::ProgramRun;

// Each test plays on a display of its own.
class SilverFathomGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_display.ok());
    shell_test::tool_display() = m_display.name();
  }
  void TearDown() override { shell_test::tool_display().clear(); }
  const std::string& display() const { return m_display.name(); }

 private:
  shell_test::VirtualDisplay m_display;
};

std::string shot_path(const char* name) {
  return shell_test::build_root() + "tests/" + name;
}

// Waits for the setup dialog and accepts it with Return; the loading window, when
// seen taking its place, is handed back.
bool start_playing(ProgramRun& run, const char* setup_shot = nullptr, std::string* loading_window = nullptr) {
  const pid_t pid = run.pid();
  const std::string dialog = shell_test::wait_for([pid] { return shell_test::dialog_of(pid); }, 30000);
  if (dialog.empty()) {
    const bool running = run.running();
    ADD_FAILURE() << "no setup dialog; running: " << running << " exit " << (running ? 0 : run.wait(0)) << " "
                  << run.error_text();
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // drawn
  if (setup_shot) {
    // A loaded machine may draw the picture late: look again for a while.
    size_t colours = 0;
    for (int look = 0; look < 20 && colours <= 100; ++look) {
      if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      colours = shell_test::capture_screen(shot_path("setup.ppm"), shot_path(setup_shot)).colour_count();
    }
    EXPECT_GT(colours, 100u) << "the setup dialog shows its picture";
  }
  for (int attempt = 0; attempt < 6; ++attempt) {
    shell_test::press_keys(dialog, "Return");
    for (int i = 0; i < 60; ++i) {
      const std::string now = shell_test::dialog_of(pid);
      if (now != dialog || !run.running()) {
        if (loading_window) *loading_window = now;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ADD_FAILURE() << "the setup dialog did not take Return";
  return false;
}

// The show's window once the loading window is gone.
std::string wait_for_show(ProgramRun& run) {
  const pid_t pid = run.pid();
  return shell_test::wait_for(
      [pid, &run] {
        if (!run.running() || !shell_test::dialog_of(pid).empty()) return std::string();
        return shell_test::show_window_of(pid);
      },
      30000);
}

// Presses Esc in the window until the program ends; answers its exit code.
int stop_with_escape(ProgramRun& run, const std::string& window) {
  for (int attempt = 0; attempt < 6 && run.running(); ++attempt) {
    shell_test::press_keys(window, "Escape");
    for (int i = 0; i < 60 && run.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return run.wait(20);
}

// The share of the pixels within `radius` of (x, y) that are warm (red above blue) and lit.
double warm_share(const shell_test::Screenshot& shot, int x, int y, int radius) {
  int warm = 0;
  int total = 0;
  for (int py = y - radius; py <= y + radius; ++py)
    for (int px = x - radius; px <= x + radius; ++px) {
      if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
      const unsigned char* p = &shot.rgb[3 * (static_cast<size_t>(py) * shot.width + px)];
      ++total;
      if (p[0] > 60 && p[0] > p[2] + 30) ++warm;
    }
  return total ? static_cast<double>(warm) / total : 0.0;
}

TEST_F(SilverFathomGlTest, PlaysTheEmbeddedDemoFromSetupToEsc) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ok());
  ProgramRun run(folder, {}, true, "", display());
  ASSERT_TRUE(run.started());
  std::string loading;
  ASSERT_TRUE(start_playing(run, "silverfathom_setup.png", &loading)) << run.error_text();

  // The loading window takes the setup dialog's place, on its own thread, while the
  // document loads.
  if (loading.empty()) loading = shell_test::wait_for([&run] { return shell_test::dialog_of(run.pid()); }, 2000);
  EXPECT_FALSE(loading.empty()) << "loading window";

  // Frames of the show: the picture is never one flat colour.
  const std::string show = wait_for_show(run);
  ASSERT_FALSE(show.empty()) << run.error_text();
  // Screenshots at times since the show began: taking one takes a while.
  const auto began = std::chrono::steady_clock::now();
  // Into the third section (bars 16 to 23), the gallery: four framed pictures (PNG,
  // JPEG, JPEG-2000) over a plasma picture, all in place from bar 20 to bar 22.
  std::this_thread::sleep_until(began + std::chrono::seconds(43));
  ASSERT_TRUE(run.running()) << run.error_text();
  const shell_test::Screenshot frame =
      shell_test::capture_screen(shot_path("frame.ppm"), shot_path("silverfathom_show.png"));
  ASSERT_FALSE(frame.empty());
  EXPECT_GT(frame.non_background_share(), 0.02) << "a frame of the show";
  // Flat panels give a handful of colours; drawn pictures give thousands.
  EXPECT_GT(frame.colour_count(), 1000u) << "the pictures are drawn";

  // Into the fourth section (bars 24 to 31): the engine scene's core, a gold cube lit
  // by a warm and a cool light, turns at the centre over a violet ground.
  std::this_thread::sleep_until(began + std::chrono::seconds(55));
  ASSERT_TRUE(run.running()) << run.error_text();
  const shell_test::Screenshot scene =
      shell_test::capture_screen(shot_path("frame3d.ppm"), shot_path("silverfathom_3d.png"));
  ASSERT_FALSE(scene.empty());
  EXPECT_GT(scene.non_background_share(), 0.2) << "a frame of the 3D section";
  EXPECT_GT(warm_share(scene, scene.width / 2, scene.height / 2, 10), 0.8) << "the lit core at the centre";

  // Into the fifth section (bars 32 to 39), the machine: a scene of its own between
  // bars, over a turning picture, with its caption.
  std::this_thread::sleep_until(began + std::chrono::seconds(69));
  ASSERT_TRUE(run.running()) << run.error_text();
  const shell_test::Screenshot machine =
      shell_test::capture_screen(shot_path("frame_machine.ppm"), shot_path("silverfathom_machine.png"));
  ASSERT_FALSE(machine.empty());
  EXPECT_GT(machine.non_background_share(), 0.2) << "a frame of the machine's section";
  // Flat panels give a handful of colours; a lit scene over a picture gives hundreds.
  EXPECT_GT(machine.colour_count(), 200u) << "the ground and the scene are drawn";

  EXPECT_EQ(stop_with_escape(run, show), 0) << run.error_text();
}

TEST_F(SilverFathomGlTest, DiskSwitchesPlayFromExportedFilesAndFailCleanly) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ok());
  {
    // Esc in the setup dialog ends the program with 0 before anything is loaded.
    ProgramRun run(folder, {}, true, "", display());
    const pid_t pid = run.pid();
    const std::string dialog = shell_test::wait_for([pid] { return shell_test::dialog_of(pid); }, 30000);
    ASSERT_FALSE(dialog.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(stop_with_escape(run, dialog), 0) << run.error_text();
  }
  {
    ProgramRun exported(folder, {"/ea"}, false);
    ASSERT_EQ(exported.wait(60), 0) << exported.error_text();
  }
  {
    // "/sa": library, music and document from the files just written.
    ProgramRun run(folder, {"/sa"}, true, "", display());
    ASSERT_TRUE(start_playing(run)) << run.error_text();
    const std::string show = wait_for_show(run);
    ASSERT_FALSE(show.empty()) << run.error_text();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(stop_with_escape(run, show), 0) << run.error_text();
  }
  {
    // A damaged document: the player's "Load Error", then the shell's message and 10.
    std::ofstream(folder.file("demo.dmo"), std::ios::binary | std::ios::trunc) << "BRASK|VELDRANE\x01\x02garbage";
    ProgramRun run(folder, {"/sm"}, true, "", display());
    ASSERT_TRUE(start_playing(run)) << run.error_text();
    EXPECT_EQ(run.wait(30), 10);
    EXPECT_NE(run.error_text().find("Load Error"), std::string::npos) << run.error_text();
    EXPECT_NE(run.error_text().find("Fatal Error: loading demo failed."), std::string::npos) << run.error_text();
  }
  {
    // A FIFO in the document's place is no file for input: refused at once, never waited on.
    ASSERT_EQ(unlink(folder.file("demo.dmo").c_str()), 0);
    ASSERT_EQ(mkfifo(folder.file("demo.dmo").c_str(), 0600), 0);
    ProgramRun run(folder, {"/sm"}, true, "", display());
    ASSERT_TRUE(start_playing(run)) << run.error_text();
    EXPECT_EQ(run.wait(30), 10);
    EXPECT_NE(run.error_text().find("Load Error: Cannot open file for input."), std::string::npos) << run.error_text();
    EXPECT_NE(run.error_text().find("Fatal Error: loading demo failed."), std::string::npos) << run.error_text();
  }
  for (const bool fifo : {false, true}) {
    // No music file, or a FIFO in its place: "loading music failed." and 10, with the
    // loading window stopped first.
    ASSERT_EQ(unlink(folder.file("music.mp3").c_str()), 0);
    if (fifo) {
      ASSERT_EQ(mkfifo(folder.file("music.mp3").c_str(), 0600), 0);
    }
    ProgramRun run(folder, {"/SM"}, true, "", display());
    ASSERT_TRUE(start_playing(run)) << run.error_text();
    EXPECT_EQ(run.wait(30), 10) << fifo;
    EXPECT_NE(run.error_text().find("Fatal Error: loading music failed."), std::string::npos) << run.error_text();
    if (!fifo) std::ofstream(folder.file("music.mp3")) << "back for the next round";
  }
  {
    // A library without the entry points, then none at all.
    const std::string copy = "cp /lib/x86_64-linux-gnu/libm.so.6 '" + folder.file("fmod.dll") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ProgramRun wrong(folder, {"/sd"}, true, "", display());
    ASSERT_TRUE(start_playing(wrong)) << wrong.error_text();
    EXPECT_EQ(wrong.wait(30), 1);
    EXPECT_NE(wrong.error_text().find("Fatal Error: fmod.dll failed to be initialized."), std::string::npos)
        << wrong.error_text();
    ASSERT_EQ(unlink(folder.file("fmod.dll").c_str()), 0);
    ProgramRun missing(folder, {"/sd"}, true, "", display());
    ASSERT_TRUE(start_playing(missing)) << missing.error_text();
    EXPECT_EQ(missing.wait(30), 1);
    EXPECT_NE(missing.error_text().find("Fatal Error: fmod.dll failed to be loaded."), std::string::npos)
        << missing.error_text();
  }
}

}  // namespace
