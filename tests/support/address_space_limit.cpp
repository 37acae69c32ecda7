#include "tests/support/address_space_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace test_support {
namespace {

// Size of the process's address space in bytes, from /proc; 0 when unknown.
std::size_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

}  // namespace

int run_with_address_space_headroom(std::size_t headroom, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const std::size_t in_use = address_space_in_use();
    if (in_use == 0) _exit(120);
    const rlimit limit{in_use + headroom, in_use + headroom};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(121);
    // Nothing may leave the child: an exception would carry on the parent's tests here.
    int code = 122;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
