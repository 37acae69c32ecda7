/*
 * Sends text to the newest capture or, without one, to standard error. Captures form a list headed
 * by g_capture and linked through m_previous; g_capture_mutex guards the list, and each capture's
 * own mutex guards its text.
 */
#include "platform/debug_output.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/override_chain.h"

namespace platform {
namespace {

std::mutex g_capture_mutex;
DebugOutputCapture* g_capture = nullptr;

void write_all(const char* text, std::size_t length) {
  // A write may take only part of the text, so the loop goes on from there; an error drops the
  // rest.
  while (length > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void debug_output(const char* text) {
  if (text == nullptr) return;
  {
    // Held during append so that the capture cannot be unlinked and destroyed meanwhile. Lock
    // order is list first, then capture.
    std::lock_guard<std::mutex> lock(g_capture_mutex);
    if (g_capture != nullptr) {
      g_capture->append(text);
      return;
    }
  }
  write_all(text, std::strlen(text));
}

void debug_outputf(const char* format, ...) {
  char line[DEBUG_LINE_MAX + 1];
  va_list args;
  va_start(args, format);
  // n is the uncut length: 300 characters leave 255 in line, still terminated.
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  debug_output(line);
}

DebugOutputCapture::DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(g_capture_mutex);
  m_previous = g_capture;
  g_capture = this;
}

DebugOutputCapture::~DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(g_capture_mutex);
  unlink_override(g_capture, this, &DebugOutputCapture::m_previous);
}

std::string DebugOutputCapture::text() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_text;
}

void DebugOutputCapture::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_text.clear();
}

void DebugOutputCapture::append(const char* text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_text += text;
}

}  // namespace platform
