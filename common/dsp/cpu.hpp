// SPDX-License-Identifier: GPL-3.0-or-later
// Which vector instruction sets this processor and operating system let us use. Asked once,
// when a processor is set up, to pick among kernels built for several instruction sets.
#pragma once

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
  #include <intrin.h>
  #include <immintrin.h>
  #define SOMEDSP_CPU_X86_MSVC 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  #define SOMEDSP_CPU_X86_GNU 1
#endif

namespace SomeDSP {

// Ordered: each level includes the ones below it.
enum class SimdLevel : int {
  baseline = 0, // whatever the build targets (SSE2 on x86-64)
  avx2 = 1,     // 8 floats wide
  avx512 = 2,   // 16 floats wide (AVX-512 F)
};

inline SimdLevel detectSimdLevel()
{
#if defined(SOMEDSP_CPU_X86_GNU)
  // Also checks that the operating system saves the wide registers.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return SimdLevel::avx512;
  if (__builtin_cpu_supports("avx2")) return SimdLevel::avx2;
  return SimdLevel::baseline;
#elif defined(SOMEDSP_CPU_X86_MSVC)
  int info[4] = {};
  __cpuid(info, 0);
  const int maxLeaf = info[0];
  if (maxLeaf < 7) return SimdLevel::baseline;
  __cpuid(info, 1);
  const bool osxsave = (info[2] & (1 << 27)) != 0;
  const bool avx = (info[2] & (1 << 28)) != 0;
  if (!osxsave || !avx) return SimdLevel::baseline;
  const unsigned long long xcr0 = _xgetbv(0);
  if ((xcr0 & 0x6) != 0x6) return SimdLevel::baseline; // XMM and YMM state
  __cpuidex(info, 7, 0);
  const bool avx2 = (info[1] & (1 << 5)) != 0;
  const bool avx512f = (info[1] & (1 << 16)) != 0;
  if (avx512f && (xcr0 & 0xe6) == 0xe6) return SimdLevel::avx512; // plus opmask, ZMM state
  return avx2 ? SimdLevel::avx2 : SimdLevel::baseline;
#else
  return SimdLevel::baseline;
#endif
}

} // namespace SomeDSP
