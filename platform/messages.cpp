/*
 * Feeds one queue from two sources: SDL events, translated by convert, and messages posted by the
 * program. peek_message first drains SDL into the queue and then searches it; the caller passes
 * the result to translate_message and dispatch_message, which calls the window's procedure
 * directly. The queue mutex is not recursive and append takes it, so SDL must be drained before
 * the lock is taken. Injected events enter at the SDL end and so take the same path as real input.
 */
#include "platform/messages.h"

#include <deque>
#include <mutex>

#include "platform/window.h"
#include "platform/window_internal.h"

namespace platform {

namespace {

// A function-local static is built on first use, so posting works even during the start-up of
// other static objects.
std::mutex& queue_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::deque<MessageC>& queue() {
  static std::deque<MessageC> messages;
  return messages;
}

void append(const MessageC& message) {
  std::lock_guard<std::mutex> lock(queue_mutex());
  queue().push_back(message);
}

// Puts two 16-bit halves into one lparam: pack(640, 480) gives 0x01E00280. Negative coordinates
// keep their low 16 bits, so x = -1 arrives as 0xFFFF and the reader has to sign-extend each half.
std::intptr_t pack(int low, int high) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(low & 0xFFFF));
}

// Letters, digits and F1 to F12 are runs of consecutive codes on both sides, so an offset maps
// them: F5 becomes 0x70 + 4 = 0x74. Left and right modifiers merge into one key, as do Return and
// keypad Enter.
std::uintptr_t virtual_key(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uintptr_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uintptr_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return KEY_F1 + static_cast<std::uintptr_t>(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE:
      return KEY_BACK;
    case SDLK_TAB:
      return KEY_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KEY_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return KEY_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return KEY_MENU;
    case SDLK_ESCAPE:
      return KEY_ESCAPE;
    case SDLK_SPACE:
      return KEY_SPACE;
    case SDLK_PAGEUP:
      return KEY_PRIOR;
    case SDLK_PAGEDOWN:
      return KEY_NEXT;
    case SDLK_END:
      return KEY_END;
    case SDLK_HOME:
      return KEY_HOME;
    case SDLK_LEFT:
      return KEY_LEFT;
    case SDLK_UP:
      return KEY_UP;
    case SDLK_RIGHT:
      return KEY_RIGHT;
    case SDLK_DOWN:
      return KEY_DOWN;
    case SDLK_DELETE:
      return KEY_DELETE;
    default:
      return static_cast<std::uintptr_t>(key) & 0xFFFF;
  }
}

std::uintptr_t mouse_bits(Uint32 state) {
  std::uintptr_t bits = 0;
  if ((state & SDL_BUTTON_LMASK) != 0) bits |= MOUSE_LBUTTON;
  if ((state & SDL_BUTTON_RMASK) != 0) bits |= MOUSE_RBUTTON;
  if ((state & SDL_BUTTON_MMASK) != 0) bits |= MOUSE_MBUTTON;
  return bits;
}

// Turns one window-system event into the messages it stands for.
void convert(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: {
      // An event can outlive its window in SDL's queue; here and in the cases below it is dropped
      // when the window is no longer found.
      WindowHandle window = detail::find_window(event.window.windowID);
      if (window == nullptr) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int width = 0;
          int height = 0;
          // The size is asked from the window at conversion, not read from the event, so that
          // lparam holds what get_client_size reports.
          get_client_size(window, width, height);
          append({window, MSG_SIZE, 0, pack(width, height)});
          break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
          append({window, MSG_PAINT, 0, 0});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          append({window, MSG_CLOSE, 0, 0});
          break;
        case SDL_WINDOWEVENT_ENTER:
          append({window, MSG_SETCURSOR, 0, 0});
          break;
        default:
          break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowHandle window = detail::find_window(event.key.windowID);
      if (window == nullptr) return;
      // Bit 0 is a repeat count of 1, bits 16 to 23 hold the SDL scancode, and a release also sets
      // bits 30 and 31. For the A key, scancode 4, that is 0x00040001 down and 0xC0040001 up.
      const std::intptr_t lparam = 1 | (static_cast<std::intptr_t>(event.key.keysym.scancode & 0xFF) << 16) |
                                   (event.type == SDL_KEYUP ? static_cast<std::intptr_t>(3) << 30 : 0);
      append({window, event.type == SDL_KEYDOWN ? MSG_KEYDOWN : MSG_KEYUP, virtual_key(event.key.keysym.sym), lparam});
      break;
    }
    case SDL_TEXTINPUT: {
      WindowHandle window = detail::find_window(event.text.windowID);
      if (window == nullptr) return;
      // SDL delivers UTF-8, and each byte becomes its own MSG_CHAR: "é" arrives as 0xC3, then
      // 0xA9. The unsigned cast keeps such bytes from being sign-extended into huge wparam values.
      for (const char* p = event.text.text; *p != '\0'; ++p) {
        append({window, MSG_CHAR, static_cast<unsigned char>(*p), 1});
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      WindowHandle window = detail::find_window(event.motion.windowID);
      if (window == nullptr) return;
      append({window, MSG_MOUSEMOVE, mouse_bits(event.motion.state), pack(event.motion.x, event.motion.y)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      WindowHandle window = detail::find_window(event.button.windowID);
      if (window == nullptr) return;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      std::uint32_t message = 0;
      if (event.button.button == SDL_BUTTON_LEFT)
        message = down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP;
      else if (event.button.button == SDL_BUTTON_RIGHT)
        message = down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP;
      else
        return;
      // A button event names only the button that changed, so the set of held buttons is asked
      // from SDL. Other buttons returned above without a message; the middle one shows up only as
      // a bit.
      append({window, message, mouse_bits(SDL_GetMouseState(nullptr, nullptr)), pack(event.button.x, event.button.y)});
      break;
    }
    default:
      break;  // SDL_QUIT is not used: every window reports its own close.
  }
}

void pump_events() {
  // Without SDL video there are no window events to fetch, but posted messages can still be
  // peeked.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) convert(event);
}

}  // namespace

namespace detail {

// Clears only the converted queue. Events of the window still inside SDL are discarded by convert
// once find_window no longer knows it.
void drop_messages_of(WindowHandle window) {
  std::lock_guard<std::mutex> lock(queue_mutex());
  auto& messages = queue();
  for (auto it = messages.begin(); it != messages.end();) {
    if (it->window == window)
      it = messages.erase(it);
    else
      ++it;
  }
}

}  // namespace detail

bool peek_message(MessageC& message, WindowHandle window, bool remove) {
  // Must come before the lock: convert calls append, which locks the same mutex.
  pump_events();
  std::lock_guard<std::mutex> lock(queue_mutex());
  auto& messages = queue();
  for (auto it = messages.begin(); it != messages.end(); ++it) {
    // A search for one window also passes over messages posted to no window; only a null filter
    // finds those.
    if (window != nullptr && it->window != window) continue;
    message = *it;
    if (remove) messages.erase(it);
    return true;
  }
  return false;
}

bool post_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (window != nullptr && !is_window(window)) return false;
  append({window, message, wparam, lparam});
  return true;
}

std::intptr_t send_message(WindowHandle window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  // Runs the procedure on the calling thread, past the queue and without its lock, so a procedure
  // may itself post or peek.
  WindowProc procedure = detail::window_procedure(window);
  return procedure != nullptr ? procedure(window, message, wparam, lparam) : 0;
}

bool translate_message(const MessageC& message) {
  if (message.message != MSG_KEYDOWN) return false;
  switch (message.wparam) {
    case KEY_ESCAPE:
    case KEY_RETURN:
    case KEY_BACK:
    case KEY_TAB: {
      std::lock_guard<std::mutex> lock(queue_mutex());
      // Goes to the front so that the character comes before input already queued behind its key
      // press. The four key values equal their ASCII control codes (Return is 0x0D), so wparam
      // passes through unchanged.
      queue().push_front({message.window, MSG_CHAR, message.wparam, message.lparam});
      return true;
    }
    default:
      return false;
  }
}

std::intptr_t dispatch_message(const MessageC& message) {
  return send_message(message.window, message.message, message.wparam, message.lparam);
}

std::intptr_t default_window_proc(WindowHandle window, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  if (message == MSG_CLOSE) destroy_window(window);
  return 0;
}

// Maps the key back to an SDL keycode, the reverse of virtual_key for the keys listed. Only the
// key event is pushed, with no SDL_TEXTINPUT, so an injected letter yields MSG_KEYDOWN but no
// MSG_CHAR.
bool inject_key_event(WindowHandle window, std::uintptr_t key, bool down) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return false;
  SDL_Keycode code = SDLK_UNKNOWN;
  if (key >= 'A' && key <= 'Z')
    code = static_cast<SDL_Keycode>(SDLK_a + static_cast<int>(key - 'A'));
  else if (key >= '0' && key <= '9')
    code = static_cast<SDL_Keycode>(SDLK_0 + static_cast<int>(key - '0'));
  else {
    static const struct {
      std::uintptr_t key;
      SDL_Keycode code;
    } table[] = {{KEY_BACK, SDLK_BACKSPACE}, {KEY_TAB, SDLK_TAB},     {KEY_RETURN, SDLK_RETURN},
                 {KEY_ESCAPE, SDLK_ESCAPE},  {KEY_SPACE, SDLK_SPACE}, {KEY_LEFT, SDLK_LEFT},
                 {KEY_UP, SDLK_UP},          {KEY_RIGHT, SDLK_RIGHT}, {KEY_DOWN, SDLK_DOWN},
                 {KEY_DELETE, SDLK_DELETE},  {KEY_HOME, SDLK_HOME},   {KEY_END, SDLK_END}};
    for (const auto& entry : table) {
      if (entry.key == key) code = entry.code;
    }
  }
  if (code == SDLK_UNKNOWN) return false;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(sdl);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = code;
  // convert copies the scancode into lparam, so it is filled in as for a real key.
  event.key.keysym.scancode = SDL_GetScancodeFromKey(code);
  // SDL_PushEvent gives 1 when queued, 0 when an event filter dropped it and a negative value on
  // error; only the first counts as success.
  return SDL_PushEvent(&event) == 1;
}

bool inject_close_event(WindowHandle window) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return false;
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(sdl);
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  return SDL_PushEvent(&event) == 1;
}

void discard_messages() {
  // Drains SDL first, or events waiting there would turn up at the next peek.
  pump_events();
  std::lock_guard<std::mutex> lock(queue_mutex());
  queue().clear();
}

}  // namespace platform
