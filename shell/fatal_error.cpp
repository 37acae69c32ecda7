/*
 * Ends the process with a message, after running the clean-up that is installed at that moment.
 */
#include "shell/fatal_error.h"

#include <atomic>
#include <cstdlib>

#include "platform/message_box.h"

namespace shell {
namespace {

std::atomic<FatalCleanupFn> g_cleanup{nullptr};

}  // namespace

void set_fatal_cleanup(FatalCleanupFn cleanup) {
  g_cleanup.store(cleanup);
}

void fatal_error(const char* text, int exit_code) {
  // The exchange empties the slot before the call, so one installed clean-up cannot run twice.
  if (FatalCleanupFn cleanup = g_cleanup.exchange(nullptr)) cleanup();
  platform::message_box(text, "Fatal Error", platform::MB_OK | platform::MB_ICONWARNING);
  std::exit(exit_code);
}

}  // namespace shell
