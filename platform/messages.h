#pragma once
// The message layer over the windowing system: windows have procedures, input and window events
// become messages in one process-wide queue, and posted messages join the same queue.
// Everything here runs on the main thread except post_message, which may be called from any thread.

#include <cstdint>

namespace platform {

struct WindowRecordC;
using WindowHandle = WindowRecordC*;

// A window procedure: answers a message sent or dispatched to its window.
using WindowProc = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t lparam);

// Message numbers (the values the rest of the program already knows them by).
constexpr std::uint32_t MSG_NULL = 0x0000;
constexpr std::uint32_t MSG_CREATE = 0x0001;  // lparam: the creation parameter
constexpr std::uint32_t MSG_DESTROY = 0x0002;
constexpr std::uint32_t MSG_SIZE = 0x0005;  // lparam: (height << 16) | width of the drawable
constexpr std::uint32_t MSG_PAINT = 0x000F;
constexpr std::uint32_t MSG_CLOSE = 0x0010;
constexpr std::uint32_t MSG_QUIT = 0x0012;
constexpr std::uint32_t MSG_ERASEBKGND = 0x0014;
constexpr std::uint32_t MSG_SETCURSOR = 0x0020;
constexpr std::uint32_t MSG_KEYDOWN = 0x0100;    // wparam: virtual key
constexpr std::uint32_t MSG_KEYUP = 0x0101;      // wparam: virtual key
constexpr std::uint32_t MSG_CHAR = 0x0102;       // wparam: character code
constexpr std::uint32_t MSG_MOUSEMOVE = 0x0200;  // lparam: (y << 16) | x; wparam: button bits
constexpr std::uint32_t MSG_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t MSG_LBUTTONUP = 0x0202;
constexpr std::uint32_t MSG_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t MSG_RBUTTONUP = 0x0205;
constexpr std::uint32_t MSG_USER = 0x0400;

// Button bits of mouse messages.
constexpr std::uintptr_t MOUSE_LBUTTON = 0x0001;
constexpr std::uintptr_t MOUSE_RBUTTON = 0x0002;
constexpr std::uintptr_t MOUSE_MBUTTON = 0x0010;

// Virtual keys of key messages (letters and digits are their upper-case ASCII codes).
constexpr std::uintptr_t KEY_BACK = 0x08;
constexpr std::uintptr_t KEY_TAB = 0x09;
constexpr std::uintptr_t KEY_RETURN = 0x0D;
constexpr std::uintptr_t KEY_SHIFT = 0x10;
constexpr std::uintptr_t KEY_CONTROL = 0x11;
constexpr std::uintptr_t KEY_MENU = 0x12;
constexpr std::uintptr_t KEY_ESCAPE = 0x1B;
constexpr std::uintptr_t KEY_SPACE = 0x20;
constexpr std::uintptr_t KEY_PRIOR = 0x21;
constexpr std::uintptr_t KEY_NEXT = 0x22;
constexpr std::uintptr_t KEY_END = 0x23;
constexpr std::uintptr_t KEY_HOME = 0x24;
constexpr std::uintptr_t KEY_LEFT = 0x25;
constexpr std::uintptr_t KEY_UP = 0x26;
constexpr std::uintptr_t KEY_RIGHT = 0x27;
constexpr std::uintptr_t KEY_DOWN = 0x28;
constexpr std::uintptr_t KEY_DELETE = 0x2E;
constexpr std::uintptr_t KEY_F1 = 0x70;

struct MessageC {
  WindowHandle window = nullptr;  // null for a message posted to no window
  std::uint32_t message = MSG_NULL;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

// Moves every waiting window-system event into the queue, then looks for the first queued message of
// `window` (any window when null). With `remove` the message leaves the queue. False when none waits.
bool peek_message(MessageC& message, WindowHandle window, bool remove);

// Appends a message to the queue. False when the window is not a live window (a null window is allowed).
bool post_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

// Calls the window's procedure at once; 0 when the window is not live.
std::intptr_t send_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

// Turns a key-down of a key that produces a control character (Esc, Return, Backspace, Tab) into a
// MSG_CHAR for the same window, taken by the next peek. Printable characters arrive as MSG_CHAR already.
// True when a character message was made.
bool translate_message(const MessageC& message);

// Hands a message to its window's procedure and returns the answer; 0 without a live window.
std::intptr_t dispatch_message(const MessageC& message);

// The behaviour of a window without its own handling: MSG_CLOSE destroys the window; everything
// else answers 0.
std::intptr_t default_window_proc(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam);

// Drops every queued message (tests use it between cases).
void discard_messages();

// Puts a key press or release of the window into the window system's own event queue, as if typed;
// the next peek turns it into a message. Letters, digits and the KEY_ constants above are known.
// False for an unknown key or a dead window.
bool inject_key_event(WindowHandle window, std::uintptr_t key, bool down);

// Puts a request to close the window into the window system's event queue, as if its close box
// had been clicked.
bool inject_close_event(WindowHandle window);

}  // namespace platform
