// Entry point of silverfathom.
#include <cstddef>

#include "engine/startup/engine_startup.h"
#include "platform/resources.h"
#include "shell/win_main.h"

extern "C" const platform::EmbeddedResource sf_resource_table[];
extern "C" const std::size_t sf_resource_count;

int main(int argc, char** argv) {
  platform::set_resource_table(sf_resource_table, sf_resource_count);
  // The engine's statics are built before the program proper runs and torn down after it.
  StartEngine();
  const int result = shell::win_main(argc, argv);
  StopEngine();
  return result;
}
