#pragma once
// Runs code in a child process whose address space may grow only a little
// beyond what it holds already, so that large allocations fail there as they
// do on a machine short of memory. Sanitizer runtimes die on a failed
// allocation instead of reporting it, so tests skip this under them.

#include <cstddef>
#include <functional>

#include "tests/support/sanitizer_build.h"

namespace test_support {

// True when a failed allocation can be observed (no sanitizer runtime).
constexpr bool kAllocationFailuresObservable =
#ifdef SF_TEST_ASAN
    false;
#else
    true;
#endif

// Forks; the child limits its address space to its present size plus
// headroom bytes and exits with what body answers (122 when body throws).
// Gives that exit code, 128 + the signal when the child was killed, or -1
// when no child ran.
int run_with_address_space_headroom(std::size_t headroom, const std::function<int()>& body);

}  // namespace test_support
