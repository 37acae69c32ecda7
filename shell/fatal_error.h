// Ending the program on a fatal condition.
#pragma once

namespace shell {

// Stops the loading thread (when one runs), shows the text in a "Fatal Error" box
// and ends the process with the exit code.
[[noreturn]] void fatal_error(const char* text, int exit_code);

// Called by fatal_error before the box; the loading window installs it while it runs.
using FatalCleanupFn = void (*)();
void set_fatal_cleanup(FatalCleanupFn cleanup);

}  // namespace shell
