/*
 * Picks one of three ways to answer a box: an installed recorder, an SDL dialog, or a line on
 * standard error with the default button. message_box tries them in that order and falls through
 * to standard error when SDL can't show the dialog. The button table and the default-button rule
 * are shared by all three, so an unattended answer matches the button that the dialog marks for
 * Return. Recorders form a stack through g_recorder, guarded by a mutex of its own; each
 * recorder's call list and answer have a second one.
 */
#include "platform/message_box.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/override_chain.h"

namespace platform {
namespace {

// Taken before a recorder's own m_mutex when both are needed; keep that order, or two threads can
// deadlock.
std::mutex g_recorder_mutex;
MessageBoxRecorder* g_recorder = nullptr;

bool display_available() {
  if (std::getenv("SF_NO_MESSAGE_BOX") != nullptr) return false;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Builds the whole line first, then resumes after short writes; an error ends the output silently,
// since there is nowhere left to report it.
void write_to_stderr(const char* text, const char* caption) {
  std::string out;
  out += caption != nullptr ? caption : "";
  out += ": ";
  out += text != nullptr ? text : "";
  out += '\n';
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

struct ButtonSet {
  int ids[3];
  const char* texts[3];
  int count;
};

ButtonSet buttons_of(unsigned type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {{IDOK, IDCANCEL, 0}, {"OK", "Cancel", nullptr}, 2};
    case MB_YESNOCANCEL:
      return {{IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}, 3};
    case MB_YESNO:
      return {{IDYES, IDNO, 0}, {"Yes", "No", nullptr}, 2};
    default:
      return {{IDOK, 0, 0}, {"OK", nullptr, nullptr}, 1};
  }
}

// Reads the default-button number from bits 8 to 11. A number beyond the set falls back to the
// first button: MB_YESNO | MB_DEFBUTTON3 gives index 2 of 2 buttons, so Yes.
int default_index(unsigned type, int count) {
  const int index = static_cast<int>((type >> 8) & 0xF);
  return index < count ? index : 0;
}

int show_with_sdl(const char* text, const char* caption, unsigned type) {
  const ButtonSet set = buttons_of(type);
  const int def = default_index(type, set.count);
  SDL_MessageBoxButtonData buttons[3] = {};
  for (int i = 0; i < set.count; ++i) {
    buttons[i].buttonid = set.ids[i];
    buttons[i].text = set.texts[i];
    buttons[i].flags = 0;
    if (i == def) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape gets one button in each set: Cancel where there is one, No in a Yes/No box, and OK
    // when it stands alone.
    if (set.ids[i] == IDCANCEL || (set.count == 1) || (set.ids[i] == IDNO && set.count == 2))
      buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  switch (type & 0xF0) {
    case MB_ICONERROR:
      flags = SDL_MESSAGEBOX_ERROR;
      break;
    case MB_ICONWARNING:
      flags = SDL_MESSAGEBOX_WARNING;
      break;
    default:
      break;
  }
  SDL_MessageBoxData data = {};
  data.flags = flags;
  data.window = nullptr;
  data.title = caption != nullptr ? caption : "";
  data.message = text != nullptr ? text : "";
  data.numbuttons = set.count;
  data.buttons = buttons;
  int chosen = -1;
  // 0 is free to mean "not shown" because no button has that id; message_box then falls back to
  // standard error.
  if (SDL_ShowMessageBox(&data, &chosen) != 0) return 0;
  if (chosen < 0) return default_message_box_answer(type);  // closed without a button
  return chosen;
}

}  // namespace

int default_message_box_answer(unsigned type) {
  const ButtonSet set = buttons_of(type);
  return set.ids[default_index(type, set.count)];
}

int message_box(const char* text, const char* caption, unsigned type) {
  {
    // The lock is held through record(), so the recorder can't finish its destructor while a call
    // is being written into it. It is released before the dialog, which may stay open for long.
    std::lock_guard<std::mutex> lock(g_recorder_mutex);
    if (g_recorder != nullptr) return g_recorder->record(text, caption, type);
  }
  if (display_available()) {
    const int answer = show_with_sdl(text, caption, type);
    if (answer != 0) return answer;
  }
  write_to_stderr(text, caption);
  return default_message_box_answer(type);
}

MessageBoxRecorder::MessageBoxRecorder(int answer) : m_answer(answer) {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  m_previous = g_recorder;
  g_recorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder() {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  unlink_override(g_recorder, this, &MessageBoxRecorder::m_previous);
}

std::vector<MessageBoxCall> MessageBoxRecorder::calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

void MessageBoxRecorder::set_answer(int answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answer = answer;
}

int MessageBoxRecorder::record(const char* text, const char* caption, unsigned type) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(MessageBoxCall{text != nullptr ? text : "", caption != nullptr ? caption : "", type});
  return m_answer != 0 ? m_answer : default_message_box_answer(type);
}

}  // namespace platform
