// Opening a web address in the user's browser, without a shell: xdg-open first,
// then the command in $BROWSER.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts the browser on the address; false when no browser could be started.
bool open_url(const std::string& address);

// The command line for a browser command and an address: the command is cut at
// its first "\"%1\"", else at its first "%1", then a blank and the address follow.
std::string browser_command_line(const std::string& command, const std::string& address);

// Splits a command line into arguments at blanks; double quotes group blanks.
std::vector<std::string> split_command_line(const std::string& command);

}  // namespace platform
