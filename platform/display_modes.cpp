/*
 * Lists the modes of SDL display 0 and moves windows in and out of full screen. The queries start
 * video first and give an empty answer if that fails; the window functions look up the SDL window
 * and give false for a handle without one.
 */
#include "platform/display_modes.h"

#include "platform/window_internal.h"

namespace platform {

namespace {

DisplayModeC to_mode(const SDL_DisplayMode& mode) {
  return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate};
}

}  // namespace

std::vector<DisplayModeC> display_modes() {
  std::vector<DisplayModeC> modes;
  if (!init_video()) return modes;
  const int count = SDL_GetNumDisplayModes(0);
  // A negative count, SDL's error answer, runs no pass. Unreadable modes are skipped, so the list
  // can be shorter than count.
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0) modes.push_back(to_mode(mode));
  }
  return modes;
}

int desktop_bits_per_pixel() {
  if (!init_video()) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

bool enter_fullscreen(WindowHandle window, const DisplayModeC& mode) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return false;
  // The pixel format stays 0, so bits_per_pixel has no influence on the match.
  SDL_DisplayMode wanted{};
  wanted.w = mode.width;
  wanted.h = mode.height;
  wanted.refresh_rate = mode.refresh_rate;
  SDL_DisplayMode closest;
  if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr) return false;
  if (SDL_SetWindowDisplayMode(sdl, &closest) != 0) return false;
  // The size comes from the mode SDL chose, which can differ from the one requested.
  SDL_SetWindowSize(sdl, closest.w, closest.h);
  return SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) == 0;
}

bool leave_fullscreen(WindowHandle window) {
  SDL_Window* sdl = detail::sdl_window(window);
  if (sdl == nullptr) return false;
  return SDL_SetWindowFullscreen(sdl, 0) == 0;
}

bool is_fullscreen(WindowHandle window) {
  SDL_Window* sdl = detail::sdl_window(window);
  return sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace platform
