// The show's grid, shared by the music synthesiser and the document author:
// 120 beats per minute, 4 beats a bar, sections of 8 bars.
#pragma once

namespace demo_timing {

constexpr int BEATS_PER_MINUTE = 120;
constexpr int BEATS_PER_BAR = 4;
constexpr int BARS_PER_SECTION = 8;
constexpr int SECTION_COUNT = 10;
constexpr int BAR_COUNT = BARS_PER_SECTION * SECTION_COUNT;  // 80 bars = 160 s
constexpr double SECONDS_PER_BEAT = 60.0 / BEATS_PER_MINUTE;
constexpr double SECONDS_PER_BAR = SECONDS_PER_BEAT * BEATS_PER_BAR;
constexpr double SHOW_SECONDS = BAR_COUNT * SECONDS_PER_BAR;
constexpr double TAIL_SECONDS = 2.0;  // the last chord rings out after the show
constexpr int TICKS_PER_SECOND = 2048;
constexpr int TICKS_PER_BAR = 4096;
constexpr int SHOW_TICKS = BAR_COUNT * TICKS_PER_BAR;
// The document ends with the music, after the tail.
constexpr int MUSIC_END_TICKS = static_cast<int>((SHOW_SECONDS + TAIL_SECONDS) * TICKS_PER_SECOND);

}  // namespace demo_timing
