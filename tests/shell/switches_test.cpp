// The program's switches that need no display: exports, the invalid command line,
// and a start without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/shell/program_runner.h"

namespace {

using shell_test::ProgramFolder;
using shell_test::ProgramRun;
using shell_test::read_text;

TEST(SwitchesTest, ExportAllWritesTheThreeFilesBesideTheProgram) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ok());
  // Started from another folder, in capitals: the files still land beside the program.
  ProgramRun run(folder, {"/EA"}, false, "/");
  EXPECT_EQ(run.wait(60), 0) << run.error_text();
  EXPECT_EQ(read_text(folder.file("fmod.dll")), read_text(shell_test::sound_module_path()));
  EXPECT_EQ(read_text(folder.file("music.mp3")), read_text(shell_test::content_path("music.mp3")));
  EXPECT_EQ(read_text(folder.file("demo.dmo")), read_text(shell_test::content_path("demo.dmo")));
}

TEST(SwitchesTest, ExportSwitchesWriteOnlyTheirFiles) {
  struct Case {
    const char* argument;
    bool library, demo, music;
  } cases[] = {{"/ed", true, false, false}, {"/em", false, true, true}};
  for (const Case& c : cases) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    ProgramRun run(folder, {c.argument}, false);
    EXPECT_EQ(run.wait(60), 0) << c.argument << run.error_text();
    EXPECT_EQ(shell_test::file_exists(folder.file("fmod.dll")), c.library) << c.argument;
    EXPECT_EQ(shell_test::file_exists(folder.file("demo.dmo")), c.demo) << c.argument;
    EXPECT_EQ(shell_test::file_exists(folder.file("music.mp3")), c.music) << c.argument;
  }
}

TEST(SwitchesTest, AFailedExportEndsWithItsMessageAndCodeOne) {
  // The document cannot be created (a folder of its name is in the way): the library
  // was written first, the music never is.
  {
    ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(mkdir(folder.file("demo.dmo").c_str(), 0755), 0);
    ProgramRun run(folder, {"/ea"}, false);
    EXPECT_EQ(run.wait(60), 1);
    EXPECT_NE(run.error_text().find("Fatal Error: demo failed to be exported."), std::string::npos) << run.error_text();
    EXPECT_TRUE(shell_test::file_exists(folder.file("fmod.dll")));
    EXPECT_FALSE(shell_test::file_exists(folder.file("music.mp3")));
  }
  // The music opens but its bytes never reach the disk (a full device).
  {
    ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(symlink("/dev/full", folder.file("music.mp3").c_str()), 0);
    ProgramRun run(folder, {"/em"}, false);
    EXPECT_EQ(run.wait(60), 1);
    EXPECT_NE(run.error_text().find("Fatal Error: music failed to be exported."), std::string::npos)
        << run.error_text();
  }
}

TEST(SwitchesTest, TwoArgumentsAreInvalid) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ok());
  ProgramRun run(folder, {"/ed", "/sa"}, false);
  EXPECT_EQ(run.wait(30), 1);
  EXPECT_NE(run.error_text().find("Fatal Error: Invalid command-line parameters."), std::string::npos);
  EXPECT_FALSE(shell_test::file_exists(folder.file("fmod.dll")));
}

TEST(SwitchesTest, ASetupDialogThatCannotBeShownIsAFailure) {
  // No display at all, and a display that names no server (a socket that does not exist).
  struct Case {
    bool with_display;
    const char* display;
  } cases[] = {{false, ""}, {true, "unix:59999"}};
  for (const Case& c : cases) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    ProgramRun run(folder, {}, c.with_display, std::string(), c.display);
    EXPECT_EQ(run.wait(30), 1) << c.display << run.error_text();
    EXPECT_NE(run.error_text().find("The setup dialog could not be shown"), std::string::npos)
        << c.display << run.error_text();
  }
}

}  // namespace

namespace {

// Plug-in modules find the device driver's entry points in the program itself.
TEST(SwitchesTest, ProgramExportsTheDeviceEntryPoints) {
  FILE* p = popen(("nm -D --defined-only '" + shell_test::program_path() + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string symbols;
  char line[512];
  while (std::fgets(line, sizeof line, p)) symbols += line;
  pclose(p);
  for (const char* name : {" get_api_version\n", " get_classdesc_count\n", " get_classdesc\n", " get_dll_name\n"})
    EXPECT_NE(symbols.find(name), std::string::npos) << name;
}

}  // namespace
