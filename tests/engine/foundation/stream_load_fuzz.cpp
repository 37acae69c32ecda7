// Loads a scene stream from the input, runs the link passes and the size queries,
// and loads again what it saves.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartEngine();
    return true;
  }();
  (void)started;
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  Stream stream;
  if (stream.LoadFromMemory(0, static_cast<int>(size), data)) {
    stream.RegisterAll();
    stream.PostLoadAll();
    stream.ClearRegistration();
    stream.GetTotalStreamSize();
    stream.GetTotalMemorySize();
    std::vector<uint8_t> saved;
    if (stream.SaveToBuffer(saved)) {
      Stream again;
      again.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data());
    }
  }
  return 0;
}
