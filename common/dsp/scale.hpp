// SPDX-License-Identifier: GPL-3.0-or-later
// Normalized (0..1) <-> raw conversions. Immutable after construction; shared by values,
// host parameters and widgets. Real-time safe: no allocation, no branches that can trap.
#pragma once

#include <cmath>
#include <cstdint>

namespace SomeDSP {

// r > 1 gives 1; r >= 0 gives r; anything else (negative, NaN) gives 0. Every normalized value
// from outside (host, state blob, editor) goes through it, so no NaN is stored or passed on.
template<typename T> inline T clamp01(T r)
{
  if (r > T(1)) return T(1);
  if (r >= T(0)) return r;
  return T(0);
}

// Not <= hi (NaN included) gives hi; then not >= lo gives lo.
template<typename T> inline T limitTo(T x, T lo, T hi)
{
  if (!(x <= hi)) return hi;
  if (!(x >= lo)) return lo;
  return x;
}

template<typename T> class LinearScale {
public:
  LinearScale(T min, T max) : scale(max - min), min(min), max(max) {}

  T map(T normalized) const { return limitTo(normalized * scale + min, min, max); }
  T invmap(T raw) const { return clamp01((raw - min) / scale); }
  T getMin() const { return min; }
  T getMax() const { return max; }

protected:
  T scale;
  T min;
  T max;
};

template<typename T> class DecibelScale {
public:
  DecibelScale(T minDB, T maxDB, bool minToZero)
    : minToZero(minToZero)
    , scale(maxDB - minDB)
    , minDB(minDB)
    , maxDB(maxDB)
    , minAmp(minToZero ? T(0) : std::pow(T(10), minDB * T(0.05)))
    , maxAmp(std::pow(T(10), maxDB * T(0.05)))
  {
  }

  T map(T normalized) const
  {
    if (minToZero && !(normalized > T(0))) return T(0);
    return std::pow(T(10), limitTo(normalized * scale + minDB, minDB, maxDB) * T(0.05));
  }

  T invmap(T raw) const
  {
    if (!(raw > T(0))) return T(0);
    return clamp01((T(20) * std::log10(raw) - minDB) / scale);
  }

  T invmapDB(T decibel) const { return clamp01((decibel - minDB) / scale); }
  T getMin() const { return minAmp; }
  T getMax() const { return maxAmp; }

protected:
  bool minToZero;
  T scale;
  T minDB;
  T maxDB;
  T minAmp;
  T maxAmp;
};

// Decibels measured downward from `offset`: raw = offset - amplitude, normalized 1 at the top.
template<typename T> class NegativeDecibelScale {
public:
  NegativeDecibelScale(T minDB, T maxDB, T offset, bool minToZero)
    : minToZero(minToZero)
    , scale(maxDB - minDB)
    , minDB(minDB)
    , maxDB(maxDB)
    , minAmp(minToZero ? T(0) : std::pow(T(10), minDB * T(0.05)))
    , maxAmp(std::pow(T(10), maxDB * T(0.05)))
    , offset(offset)
  {
  }

  T map(T normalized) const
  {
    const T y = T(1) - normalized;
    if (minToZero && !(y > T(0))) return offset;
    return offset - std::pow(T(10), limitTo(y * scale + minDB, minDB, maxDB) * T(0.05));
  }

  T invmap(T raw) const
  {
    const T amp = offset - raw;
    if (!(amp > T(0))) return T(1);
    return T(1) - clamp01((T(20) * std::log10(amp) - minDB) / scale);
  }

  T getMin() const { return offset - maxAmp; }
  T getMax() const { return offset - minAmp; }

protected:
  bool minToZero;
  T scale;
  T minDB;
  T maxDB;
  T minAmp;
  T maxAmp;
  T offset;
};

// Integers 0..max; each owns an equal share of 0..1 and normalized 1 gives max.
template<typename T> class UIntScale {
public:
  explicit UIntScale(uint32_t max) : max(max) {}

  // The caller clamps `normalized` to 0..1; NaN still lands on 0.
  uint32_t map(T normalized) const
  {
    const T x = std::floor((T(max) + T(1)) * clamp01(normalized));
    return x >= T(max) ? max : uint32_t(x);
  }
  T invmap(T raw) const { return raw / T(max); }
  uint32_t getMin() const { return 0; }
  uint32_t getMax() const { return max; }

  // Truncates toward zero; NaN and negatives give 0, anything above max gives max.
  uint32_t fromReal(T raw) const
  {
    if (!(raw >= T(0))) return 0;
    if (raw >= T(max)) return max;
    return uint32_t(raw);
  }

protected:
  uint32_t max;
};

} // namespace SomeDSP
