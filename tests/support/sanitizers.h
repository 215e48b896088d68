// Whether this build runs under AddressSanitizer. Its shadow memory reserves terabytes of address
// space and every allocation carries red zones, so a test that limits or measures a process's
// memory has nothing to say there and skips.
#pragma once

namespace quarrix::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool isUnderAddressSanitizer = true;
#else
inline constexpr bool isUnderAddressSanitizer = false;
#endif

}  // namespace quarrix::testing
