// Screenshots of the virtual display, taken with ImageMagick's import, and the few
// measures the display tests make on them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/shell/program_runner.h"

namespace shell_test {

// The display the X tools below work on; empty: the environment's.
inline std::string& tool_display() {
  static std::string display;
  return display;
}
inline std::string on_display(const std::string& command) {
  return tool_display().empty() ? command : "DISPLAY=" + tool_display() + " " + command;
}

struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  bool empty() const { return rgb.empty(); }
  // The share of pixels that differ from the most common colour.
  double non_background_share() const {
    std::map<unsigned, size_t> counts;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) ++counts[(rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]];
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = n > most ? n : most;
    const size_t total = rgb.size() / 3;
    return total ? static_cast<double>(total - most) / static_cast<double>(total) : 0.0;
  }
  size_t colour_count() const {
    std::map<unsigned, size_t> counts;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) ++counts[(rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]];
    return counts.size();
  }
};

// Captures a window ("root": the whole screen); also kept as a PNG at png_path when
// one is given.
inline Screenshot capture_window(const std::string& window, const std::string& ppm_path,
                                 const std::string& png_path = std::string()) {
  Screenshot shot;
  if (window != "root") std::system(on_display("xdotool windowraise " + window + " >/dev/null 2>&1").c_str());
  const std::string source = on_display("import -silent -window " + window);
  if (std::system((source + " -depth 8 'ppm:" + ppm_path + "' 2>/dev/null").c_str()) != 0) return shot;
  if (!png_path.empty()) std::system((source + " '" + png_path + "' 2>/dev/null").c_str());
  const std::string data = read_text(ppm_path);
  int maxval = 0;
  int consumed = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maxval, &consumed) != 3 || maxval != 255)
    return Screenshot{};
  const size_t start = static_cast<size_t>(consumed) + 1;
  const size_t size = static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3;
  if (data.size() < start + size) return Screenshot{};
  shot.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                  data.begin() + static_cast<std::ptrdiff_t>(start + size));
  return shot;
}

inline Screenshot capture_screen(const std::string& ppm_path, const std::string& png_path = std::string()) {
  return capture_window("root", ppm_path, png_path);
}

// Window ids xdotool finds for the search (its arguments as on its command line).
inline std::vector<std::string> find_windows(const std::string& search_arguments) {
  std::vector<std::string> ids;
  FILE* p = popen(on_display("xdotool search " + search_arguments + " 2>/dev/null").c_str(), "r");
  if (!p) return ids;
  char line[64];
  while (std::fgets(line, sizeof line, p)) {
    std::string id = line;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (!id.empty()) ids.push_back(id);
  }
  pclose(p);
  return ids;
}

inline std::string find_window(const std::string& search_arguments) {
  const std::vector<std::string> ids = find_windows(search_arguments);
  return ids.empty() ? std::string() : ids.front();
}

inline std::string window_name(const std::string& id) {
  FILE* p = popen(on_display("xdotool getwindowname " + id + " 2>/dev/null").c_str(), "r");
  if (!p) return std::string();
  char line[256] = {0};
  std::string name;
  if (std::fgets(line, sizeof line, p)) name = line;
  pclose(p);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// The program's dialog (setup or loading window), found by its process and text.
inline std::string dialog_of(pid_t pid) {
  return find_window("--all --onlyvisible --pid " + std::to_string(pid) + " --name '^SilverFathom$'");
}

// The program's visible window that is not one of its dialogs: the show's window.
inline std::string show_window_of(pid_t pid) {
  for (const std::string& id : find_windows("--onlyvisible --pid " + std::to_string(pid)))
    if (window_name(id) != "SilverFathom") return id;
  return std::string();
}

template <class Find>
std::string wait_for(Find find, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 25) {
    const std::string id = find();
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return std::string();
}

// Raises the window, gives it the focus and types the keys into it. Programs sharing
// the display may take the focus back in between: callers press again when nothing
// happened.
inline void press_keys(const std::string& window, const std::string& keys) {
  if (window.empty()) return;
  std::system(on_display("xdotool windowraise " + window + " windowfocus " + window + " >/dev/null 2>&1").c_str());
  std::system(on_display("xdotool key --window " + window + " --delay 50 " + keys + " >/dev/null 2>&1").c_str());
}

}  // namespace shell_test
