// SPDX-License-Identifier: GPL-3.0-or-later
// Flush-to-zero and denormals-are-zero for the lifetime of a scope, restoring the caller's
// floating-point mode afterwards. A decaying feedback loop otherwise drifts into subnormal
// numbers, which cost many times a normal operation on most processors. No-op where the
// processor has no such mode or we do not know how to reach it.
#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
  #include <xmmintrin.h>
  #define SOMEDSP_DENORMAL_X86 1
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
  #define SOMEDSP_DENORMAL_AARCH64 1
#endif

namespace SomeDSP {

class ScopedNoDenormals {
public:
#if defined(SOMEDSP_DENORMAL_X86)
  static constexpr unsigned flushMask = 0x8040; // FTZ (bit 15) | DAZ (bit 6) of MXCSR
  ScopedNoDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | flushMask); }
  ~ScopedNoDenormals() { _mm_setcsr(saved); }
  // Control bits only; the low six bits are sticky exception flags, not a mode.
  static uint64_t currentMode() { return _mm_getcsr() & ~0x3Fu; }
  static bool isFlushing() { return (_mm_getcsr() & flushMask) == flushMask; }

private:
  unsigned saved;
#elif defined(SOMEDSP_DENORMAL_AARCH64)
  static constexpr uint64_t flushMask = uint64_t(1) << 24; // FZ of FPCR
  ScopedNoDenormals() : saved(currentMode()) { setMode(saved | flushMask); }
  ~ScopedNoDenormals() { setMode(saved); }
  static uint64_t currentMode()
  {
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
  }
  static bool isFlushing() { return (currentMode() & flushMask) != 0; }

private:
  static void setMode(uint64_t fpcr) { __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr)); }
  uint64_t saved;
#else
  ScopedNoDenormals() = default;
  static uint64_t currentMode() { return 0; }
  static bool isFlushing() { return false; }
#endif

public:
  static constexpr bool isSupported()
  {
#if defined(SOMEDSP_DENORMAL_X86) || defined(SOMEDSP_DENORMAL_AARCH64)
    return true;
#else
    return false;
#endif
  }

  ScopedNoDenormals(const ScopedNoDenormals &) = delete;
  ScopedNoDenormals &operator=(const ScopedNoDenormals &) = delete;
};

} // namespace SomeDSP
