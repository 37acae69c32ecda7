// Runs the program (a copy in a fresh folder) as a user would, and the X tools the
// display tests drive it with.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/shell/shell_test_paths.h"

namespace shell_test {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// A fresh folder holding a copy of the program; removed with its content.
class ProgramFolder {
 public:
  ProgramFolder() {
    char dir[] = "/tmp/sf_shell_XXXXXX";
    if (mkdtemp(dir)) m_path = dir;
    const std::string copy = "cp '" + program_path() + "' '" + m_path + "/silverfathom'";
    m_copied = !m_path.empty() && std::system(copy.c_str()) == 0;
  }
  ~ProgramFolder() {
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  bool ok() const { return m_copied; }
  const std::string& path() const { return m_path; }
  std::string file(const char* name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
  bool m_copied = false;
};

// One run of the program; standard error goes to a file in the folder.
class ProgramRun {
 public:
  // display: the X display to show on (empty: the environment's); with_display
  // false runs without any.
  ProgramRun(const ProgramFolder& folder, const std::vector<std::string>& args, bool with_display,
             const std::string& working_directory = std::string(), const std::string& display = std::string())
      : m_stderr_path(folder.path() + "/stderr.txt") {
    std::vector<std::string> argv_text = {folder.path() + "/silverfathom"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("SF_NO_MESSAGE_BOX=", 0) == 0 || v.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
      if ((!with_display || !display.empty()) && v.rfind("DISPLAY=", 0) == 0) continue;
      env_text.push_back(v);
    }
    if (with_display && !display.empty()) env_text.push_back("DISPLAY=" + display);
    env_text.push_back("SF_NO_MESSAGE_BOX=1");  // boxes go to standard error and answer at once
    env_text.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, m_stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string cwd = working_directory.empty() ? folder.path() : working_directory;
    // The child changes into its working folder through a tiny shell-free helper: env -C.
    std::vector<char*> full;
    std::string env_exe = "/usr/bin/env", dash_c = "-C", cwd_copy = cwd;
    full.push_back(env_exe.data());
    full.push_back(dash_c.data());
    full.push_back(cwd_copy.data());
    for (char* a : argv) full.push_back(a);
    if (posix_spawn(&m_pid, env_exe.c_str(), &actions, nullptr, full.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ProgramRun() {
    if (m_pid > 0 && !m_done) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  pid_t pid() const { return m_pid; }
  bool started() const { return m_pid > 0; }

  // The exit code, or -1000 when it did not end in time (it is then killed), -2000
  // when it died of a signal.
  int wait(int seconds) {
    if (m_pid <= 0) return -3000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (!running()) return m_code;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_done = true;
    return m_code = -1000;
  }
  bool running() {
    if (m_done || m_pid <= 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
    m_done = true;
    m_code = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -2000;
    return false;
  }
  std::string error_text() const { return read_text(m_stderr_path); }

 private:
  pid_t m_pid = -1;
  bool m_done = false;
  int m_code = -3000;
  std::string m_stderr_path;
};

}  // namespace shell_test
