#pragma once
// Diagnostic text for a developer watching the program: written to standard
// error, one write per call. Tests can capture it instead.

#include <mutex>
#include <string>

namespace platform {

// Longest text debug_outputf produces (the rest is cut).
constexpr int DEBUG_LINE_MAX = 255;

// Writes the text as it stands (no newline is added).
void debug_output(const char* text);

// printf-style formatting into a bounded buffer of DEBUG_LINE_MAX characters,
// then debug_output. Longer results are cut, never overrun.
void debug_outputf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While one exists, debug output is collected here instead of going to
// standard error. Captures nest: the newest one receives the text.
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  // Everything written since the capture started.
  std::string text() const;
  void clear();

 private:
  friend void debug_output(const char* text);
  void append(const char* text);

  mutable std::mutex m_mutex;
  std::string m_text;
  DebugOutputCapture* m_previous;
};

}  // namespace platform
