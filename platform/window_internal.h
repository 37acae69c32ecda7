#pragma once
// Shared between the files of the window layer only.

#include <SDL2/SDL.h>

#include "platform/window.h"

namespace platform::detail {

SDL_Window* sdl_window(WindowHandle window);
// The window with that identifier; null for unknown and quiet windows.
WindowHandle find_window(std::uint32_t sdl_window_id);
WindowProc window_procedure(WindowHandle window);
void drop_messages_of(WindowHandle window);

}  // namespace platform::detail
