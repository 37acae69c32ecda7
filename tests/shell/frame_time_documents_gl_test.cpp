// Documents of the show with a few layers added that multiply what a frame
// draws: compositions each showing the next twice, 22 levels deep (2^22 draws);
// one image effect of 32,761 blur passes over a large picture; 100 layers each
// playing one scene that costs a whole frame's work. Played by the player, every
// frame, its first included, ends within the frame's time limit and a step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/player/frame_clock.h"
#include "core/player/player.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "shell/builtin_classes.h"

namespace {

// A lower limit keeps the test short; the margin covers the step past the
// limit and what the end of a frame does (its flush), on a loaded machine.
constexpr std::int64_t kLimitMs = 250;
constexpr double kMarginMs = 750.0;

std::string regression(const char* name) {
  return std::string(SF_SHELL_REGRESSIONS) + "/" + name;
}

// Plays the frames at the music positions given and answers how long each took, in milliseconds. A frame
// past the bound ends playing.
std::vector<double> play_frames(const char* document, const std::vector<std::int64_t>& positions_ms) {
  PlayerC player;
  shell::register_builtin_classes(player);
  EXPECT_TRUE(player.init(nullptr, false));
  EXPECT_EQ(player.load_document(regression(document).c_str()), 0);
  std::vector<double> frames;
  std::size_t calls = 0;
  auto last = std::chrono::steady_clock::now();
  // Read when the clock without music starts, then once at the start of each frame.
  player.set_clock_source([&]() -> std::int64_t {
    const auto now = std::chrono::steady_clock::now();
    if (calls > 1) frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    const std::size_t frame = calls++;
    if (frame == 0) return 0;
    const bool too_long = !frames.empty() && frames.back() > kLimitMs + kMarginMs;
    return frame - 1 < positions_ms.size() && !too_long ? positions_ms[frame - 1] : std::int64_t{1} << 40;
  });
  EXPECT_EQ(player.run(), 0);
  return frames;
}

TEST(FrameTimeDocumentsGlTest, EveryFrameEndsWithinTheTimeLimit) {
  StartEngine();
  platform::MessageBoxRecorder boxes;  // no sound library: the clock without music
  platform::DebugOutputCapture debug;
  const std::int64_t old_limit = FrameClockC::set_limit_ms(kLimitMs);
  for (const char* document : {"demo_composition_fan.dmo", "demo_blur_passes.dmo", "demo_scene_players.dmo"}) {
    SCOPED_TRACE(document);
    const std::vector<double> frames = play_frames(document, {1000, 2000, 3000});
    EXPECT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      RecordProperty(std::string(document) + " frame " + std::to_string(i), static_cast<int>(frames[i]));
      EXPECT_LT(frames[i], kLimitMs + kMarginMs) << "frame " << i;
    }
  }
  FrameClockC::set_limit_ms(old_limit);
}

}  // namespace
