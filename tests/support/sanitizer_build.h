#pragma once
// Defines SF_TEST_ASAN when the build runs under AddressSanitizer (clang or gcc).

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SF_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SF_TEST_ASAN 1
#endif
