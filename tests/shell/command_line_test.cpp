/*
 * Checks how the program's arguments choose the source mode. A switch must match as a whole,
 * though in either case, and one that is not recognised still parses as valid and leaves
 * SOURCE_RESOURCES. Only the number of arguments makes a command line invalid here.
 */
#include <gtest/gtest.h>

#include "shell/command_line.h"

namespace {

using shell::parse_command_line;

TEST(CommandLineTest, OneSwitchSetsTheModeWhateverItsCase) {
  struct Case {
    const char* argument;
    shell::SourceMode mode;
  } cases[] = {
      {"/ed", shell::SOURCE_EXPORT_LIBRARY},
      {"/ED", shell::SOURCE_EXPORT_LIBRARY},
      {"/em", shell::SOURCE_EXPORT_MEDIA},
      {"/eA", shell::SOURCE_EXPORT_ALL},
      {"/sd", shell::SOURCE_LIBRARY_FROM_DISK},
      {"/Sm", shell::SOURCE_MEDIA_FROM_DISK},
      {"/SA", shell::SOURCE_ALL_FROM_DISK},
      {"/xx", shell::SOURCE_RESOURCES},
      {"ed", shell::SOURCE_RESOURCES},
      {"/ed ", shell::SOURCE_RESOURCES},
      {"", shell::SOURCE_RESOURCES},
  };
  for (const Case& c : cases) {
    // Laid out as main receives it: the program name counts, so one switch means a count of 2, and
    // a null pointer ends the array.
    const char* argv[] = {"silverfathom", c.argument, nullptr};
    const shell::CommandLineC result = parse_command_line(2, argv);
    EXPECT_TRUE(result.valid) << c.argument;
    EXPECT_EQ(result.mode, c.mode) << c.argument;
  }
}

TEST(CommandLineTest, NoArgumentPlaysFromResourcesAndTwoAreInvalid) {
  const char* none[] = {"silverfathom", nullptr};
  EXPECT_TRUE(parse_command_line(1, none).valid);
  EXPECT_EQ(parse_command_line(1, none).mode, shell::SOURCE_RESOURCES);
  // Each switch is valid alone, so the rejection comes from their number.
  const char* two[] = {"silverfathom", "/ed", "/sd", nullptr};
  EXPECT_FALSE(parse_command_line(3, two).valid);
}

}  // namespace
