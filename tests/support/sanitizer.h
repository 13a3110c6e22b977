// Whether this build runs under AddressSanitizer, whose own handler takes over a real
// bad access (not one sent by kill) once the program's crash handler has put the
// devices back: the run then ends with the sanitizer's report and exit code instead of
// dying of the signal.
#pragma once

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace testing_support
