/*
 * One atomic 32-bit state serves the whole process, and its unsigned arithmetic wraps modulo 2^32.
 */
#include "platform/random.h"

#include <atomic>
#include <cstdint>

namespace platform {
namespace {

std::atomic<std::uint32_t> g_state{1};

}  // namespace

void random_seed(unsigned int seed) {
  g_state.store(seed, std::memory_order_relaxed);
}

int random_next() {
  // From state 1 this gives 2745024, so the first result is 41.
  const std::uint32_t state = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  g_state.store(state, std::memory_order_relaxed);
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

}  // namespace platform
