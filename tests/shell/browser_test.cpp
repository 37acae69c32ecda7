/*
 * Checks the two steps that turn a configured browser command into arguments: browser_command_line
 * puts the address in, and split_command_line cuts the result into words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/browser.h"

namespace {

TEST(BrowserTest, CommandIsCutAtTheFirstPlaceholderAndTheAddressAppended) {
  struct Case {
    const char* command;
    const char* expected;
  } cases[] = {
      {"firefox \"%1\"", "firefox  https://a/"},  // the blank before the quote stays
      {"firefox %1 -new", "firefox  https://a/"},
      {"firefox", "firefox https://a/"},
      {"\"/opt/my browser/run\" -x \"%1\" %1", "\"/opt/my browser/run\" -x  https://a/"},
  };
  // In the last case the cut at the first %1 also drops the second one, while the quotes around
  // the program path stay for the splitter.
  for (const Case& c : cases) EXPECT_EQ(platform::browser_command_line(c.command, "https://a/"), c.expected);
}

TEST(BrowserTest, CommandLineSplitsAtBlanksOutsideQuotes) {
  EXPECT_EQ(platform::split_command_line("\"/opt/my browser/run\"  -x  https://a/?q=1;rm"),
            (std::vector<std::string>{"/opt/my browser/run", "-x", "https://a/?q=1;rm"}));
  EXPECT_TRUE(platform::split_command_line("   ").empty());
  // A quoted empty string counts as an argument, while a run of blanks yields none.
  EXPECT_EQ(platform::split_command_line("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
