/*
 * Starts a browser as a child process from an argument array. open_url first spawns a fixed
 * program with the address as its own argument; if that cannot be started, the environment's
 * command goes through browser_command_line and split_command_line into the same spawn.
 */
#include "platform/browser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {
namespace {

bool spawn(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return false;
  std::vector<char*> argv;
  // These pointers borrow from args, which must outlive the spawn call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Reaped in the background so that no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  // True means that the process was started; its exit status is discarded.
  return true;
}

}  // namespace

std::string browser_command_line(const std::string& command, const std::string& address) {
  std::string cut = command;
  size_t at = cut.find("\"%1\"");
  if (at == std::string::npos) at = cut.find("%1");
  // Text after the placeholder goes too: view "%1" -n with address a becomes view, two blanks and
  // a.
  if (at != std::string::npos) cut.erase(at);
  return cut + " " + address;
}

std::vector<std::string> split_command_line(const std::string& command) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false;
  // Tells an empty quoted argument from no argument: a "" b gives three arguments, while repeated
  // blanks add none.
  bool have = false;
  for (const char c : command) {
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (have) args.push_back(current);
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  if (have) args.push_back(current);
  return args;
}

bool open_url(const std::string& address) {
  if (address.empty()) return false;
  if (spawn({"xdg-open", address})) return true;
  const char* browser = std::getenv("BROWSER");
  if (!browser || !*browser) return false;
  return spawn(split_command_line(browser_command_line(browser, address)));
}

}  // namespace platform
