// SPDX-License-Identifier: GPL-3.0-or-later
// PCG XSL-RR 128/64 generator (O'Neill, "PCG: A Family of Simple Fast Space-Efficient
// Statistically Good Algorithms for Random Number Generation", 2014) with fixed multiplier and
// increment, and the draws the engine uses. Real-time safe.
#pragma once

#include <cmath>
#include <cstdint>

namespace SomeDSP {

// Portable 128-bit unsigned arithmetic for compilers without a native type.
struct UInt128Portable {
  uint64_t hi = 0;
  uint64_t lo = 0;

  constexpr UInt128Portable() = default;
  constexpr UInt128Portable(uint64_t high, uint64_t low) : hi(high), lo(low) {}

  friend constexpr UInt128Portable operator+(UInt128Portable a, UInt128Portable b)
  {
    const uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
  }

  // 64 x 64 -> 128 from 32-bit halves.
  static constexpr UInt128Portable mul64(uint64_t a, uint64_t b)
  {
    const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
    const uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffu)};
  }

  friend constexpr UInt128Portable operator*(UInt128Portable a, UInt128Portable b)
  {
    UInt128Portable r = mul64(a.lo, b.lo);
    r.hi += a.lo * b.hi + a.hi * b.lo;
    return r;
  }

  constexpr uint64_t high() const { return hi; }
  constexpr uint64_t low() const { return lo; }
};

#if defined(__SIZEOF_INT128__)
struct UInt128Native {
  unsigned __int128 v = 0;

  constexpr UInt128Native() = default;
  constexpr UInt128Native(uint64_t high, uint64_t low)
    : v((static_cast<unsigned __int128>(high) << 64) | low)
  {
  }
  friend constexpr UInt128Native operator+(UInt128Native a, UInt128Native b)
  {
    UInt128Native r;
    r.v = a.v + b.v;
    return r;
  }
  friend constexpr UInt128Native operator*(UInt128Native a, UInt128Native b)
  {
    UInt128Native r;
    r.v = a.v * b.v;
    return r;
  }
  constexpr uint64_t high() const { return uint64_t(v >> 64); }
  constexpr uint64_t low() const { return uint64_t(v); }
};
#endif

template<typename U128> class Pcg64T {
public:
  using result_type = uint64_t;
  static constexpr U128 multiplier{0x2360ED051FC65DA4ull, 0x4385DF649FCCF645ull};
  static constexpr U128 increment{0x5851F42D4C957F2Dull, 0x14057B7EF767814Full};

  explicit Pcg64T(uint32_t seedValue = 0) { seed(seedValue); }

  void seed(uint32_t s) noexcept { state = (U128{0, s} + increment) * multiplier + increment; }

  uint64_t operator()() noexcept
  {
    state = state * multiplier + increment;
    const uint64_t hi = state.high();
    const unsigned rot = unsigned(hi >> 58);
    const uint64_t x = hi ^ state.low();
    return (x >> rot) | (x << ((64u - rot) & 63u));
  }

  static constexpr uint64_t min() { return 0; }
  static constexpr uint64_t max() { return ~uint64_t(0); }

private:
  U128 state;
};

#if defined(__SIZEOF_INT128__)
using Pcg64 = Pcg64T<UInt128Native>;
#else
using Pcg64 = Pcg64T<UInt128Portable>;
#endif

// Output converted to float times 2^-64: [0, 1], where 1 can occur through rounding.
template<typename Rng> inline float uniformFloat(Rng &rng) noexcept
{
  return float(rng()) * 5.421010862427522e-20f;
}

// Unbiased draw over [a, b] by rejection of 32-bit values.
template<typename Rng> inline uint32_t uniformUInt(Rng &rng, uint32_t a, uint32_t b) noexcept
{
  if (b <= a) return a;
  const uint32_t range = b - a;
  if (range == 0xffffffffu) return uint32_t(rng());
  const uint64_t span = uint64_t(range) + 1;
  const uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
  for (;;) {
    const uint64_t x = uint32_t(rng());
    if (x < limit) return a + uint32_t(x % span);
  }
}

// Marsaglia's polar method; the second value of each pair is kept for the next call.
class NormalDistribution {
public:
  NormalDistribution(float mean = 0.0f, float deviation = 1.0f) : mean(mean), deviation(deviation)
  {
  }

  template<typename Rng> float operator()(Rng &rng) noexcept
  {
    if (hasSpare) {
      hasSpare = false;
      return mean + deviation * spare;
    }
    float u, v, r;
    do {
      u = 2.0f * uniformFloat(rng) - 1.0f;
      v = 2.0f * uniformFloat(rng) - 1.0f;
      r = u * u + v * v;
    } while (!(r < 1.0f) || u == 0.0f || v == 0.0f);

    float logR;
    if (r <= 1e-4f) {
      // Rescale by 2^12 before the logarithm to keep its argument well inside the normal range.
      const float us = u * 4096.0f, vs = v * 4096.0f;
      logR = std::log(us * us + vs * vs) - 24.0f * 0.6931471805599453f;
    } else {
      logR = std::log(r);
    }
    const float m = std::sqrt(-2.0f * logR / r);
    spare = v * m;
    hasSpare = true;
    return mean + deviation * u * m;
  }

  void clearSpare() { hasSpare = false; }

private:
  float mean;
  float deviation;
  float spare = 0.0f;
  bool hasSpare = false;
};

} // namespace SomeDSP
