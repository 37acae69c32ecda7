// Arbitrary bytes as a demo document, loaded by the player the way the shell
// loads the embedded one and, when it loads, played for a few frames:
// whatever the bytes, loading ends with a status and playing with 0, and
// neither crashes, hangs or reaches freed memory.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/player/player.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "tests/core/player/player_doubles.h"

namespace {

using namespace player_test;

TestDescC<TestDriverC> g_driver_desc(CLASS_TYPE_DEVICEDRIVER, SUPERCLASS_DEVICEDRIVER, "Test Driver");
TestDescC<TestEffectC> g_effect_desc(CLASS_TYPE_EFFECT, SUPERCLASS_EFFECT, "Test Effect");
TestDescC<TestImportableC> g_importable_desc(CLASS_TYPE_IMPORTER, SUPERCLASS_IMPORT, "Test Importable");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::MessageBoxRecorder boxes;
  platform::DebugOutputCapture debug;
  std::unique_ptr<PlayerC> player = std::make_unique<PlayerC>();
  player->register_class(&g_driver_desc);
  player->register_class(&g_effect_desc);
  player->register_class(&g_importable_desc);
  player->init(nullptr, false);  // also the built-in Scene classes
  const int result = player->load_document_memory(data, size);
  if (result < 0 || result > 6) __builtin_trap();
  if (result == 0) {
    // A few frames of whatever loaded, a second of the clock apart; then the
    // stop message, since a tempo of 0 never reaches the end.
    std::int64_t now = 0;
    int frames = 0;
    player->set_clock_source([&] {
      if (++frames == 4) platform::post_message(nullptr, DEVICE_STOP_MESSAGE, 0, 0);
      return now += 1000;
    });
    if (player->run() != 0) __builtin_trap();
    platform::discard_messages();
  }
  // A second load over the first one's leftovers.
  player->load_document_memory(data, size);
  return 0;
}
