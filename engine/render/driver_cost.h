#pragma once
// What the GL driver builds for a scene: an ARB program compiled, and the
// code of each new combination of programs and states its draws use
// (FixedFunctionKey), built at the first draw under it. Each build is charged
// to the scene's memory before it happens, at the growth of the process
// measured for it on a software GL (Mesa llvmpipe) with an empty shader
// cache, builds and draws alternating as in a scene's first frames; and it is
// paid in the frame's work (DrawWork's unit, about 0.1 us). The figures come
// from tests/engine/render/driver_builds_gl_bench.cpp.
//
// Code is weighed near what it costs with a warm shader cache and far below
// what it costs with an empty one (about 11 ms a combination, and 10 ms more
// for each light), so that a scene of a few dozen programs, or the show's
// scenes, still draw whole from their first frame: a frame spent on nothing
// but new code takes one to three seconds with an empty cache, and the rest
// waits for later frames.

#include <cstddef>

struct FixedFunctionKey;

class DriverCost {
 public:
  // A program compiled: about 150 KB, 0.2 to 0.4 ms with either cache.
  static constexpr std::size_t PROGRAM_BYTES = std::size_t{160} << 10;
  static constexpr std::size_t PROGRAM_WORK = 4096;
  // The first draw under a new program: about 400 KB, 11 to 16 ms (0.3 ms
  // with a warm cache).
  static constexpr std::size_t PROGRAM_DRAW_BYTES = std::size_t{416} << 10;
  static constexpr std::size_t PROGRAM_DRAW_WORK = 8192;
  // The first draw under a new combination of fixed-function states: a few
  // KB, about 11 ms (1.5 ms with a warm cache).
  static constexpr std::size_t COMBINATION_BYTES = std::size_t{8} << 10;
  static constexpr std::size_t COMBINATION_WORK = 4096;
  // Each light on in it: about 70 KB, 10 ms (0.1 ms with a warm cache).
  static constexpr std::size_t LIGHT_BYTES = std::size_t{72} << 10;
  static constexpr std::size_t LIGHT_WORK = 4096;

  static std::size_t BytesOf(const FixedFunctionKey& key);
  static std::size_t WorkOf(const FixedFunctionKey& key);
};
