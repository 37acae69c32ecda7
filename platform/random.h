#pragma once
// The process-wide pseudo-random generator with the classic C-runtime sequence:
// state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
// The state starts at 1, as if random_seed(1) had been called.

namespace platform {

constexpr int RANDOM_MAX = 0x7FFF;

// Sets the state (the srand of this program).
void random_seed(unsigned int seed);

// Advances the state and gives 0 .. RANDOM_MAX (the rand of this program).
int random_next();

}  // namespace platform
