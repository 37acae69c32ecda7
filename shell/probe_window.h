// A hidden window with a current GL context, made only so that the GL extension
// entry points can be fetched before the player exists.
#pragma once

namespace shell {

// Shows its own "ERROR" box and answers false when a step fails.
bool create_probe_window(int width, int height, const char* title, int colour_bits);
void destroy_probe_window();

}  // namespace shell
