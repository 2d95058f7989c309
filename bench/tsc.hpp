// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's time-stamp counter, where there is one: reference cycles of wall time.
#pragma once

#include <cstdint>

#if defined(_MSC_VER)
  #include <intrin.h>
  #define VANTREL_HAS_TSC 1
#elif defined(__x86_64__) || defined(__i386__)
  #include <x86intrin.h>
  #define VANTREL_HAS_TSC 1
#endif

namespace VantrelBench {
// 0 where the processor has no counter.
inline uint64_t cycles()
{
#if defined(VANTREL_HAS_TSC)
  return __rdtsc();
#else
  return 0;
#endif
}
} // namespace VantrelBench
