#pragma once

#include <cstdint>

// Counts the changes that can alter what a render-state resolve yields: states
// attached or detached, lights entered in light states, the tree's shape and
// the kinds' defaults. A subtree resolved at the current count is up to date.
class RenderStateEpoch {
 public:
  static std::uint64_t Get();
  static void Advance();
};
