// SPDX-License-Identifier: GPL-3.0-or-later
// One-pole coefficient formulas and smoothed values. Coefficients are computed in double,
// per block or per note; per-sample steps are single precision. Real-time safe.
#pragma once

#include <cmath>

namespace SomeDSP {

constexpr double twopi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
constexpr float epsilon23 = 1.1920929e-7f;          // 2^-23
constexpr double epsilon52 = 2.220446049250313e-16; // 2^-52

// Coefficient of y += kp (x - y) whose -3 dB point lies at angular frequency omega.
inline double onePoleKp(double omega) noexcept
{
  const double y = 1.0 - std::cos(omega);
  return std::sqrt(y * (y + 2.0)) - y;
}

// 1 at or above Nyquist (and for NaN, which would otherwise poison every smoother).
inline float cutoffToKp(double sampleRate, double cutoffHz) noexcept
{
  if (!(cutoffHz < sampleRate / 2.0)) return 1.0f;
  return float(onePoleKp(twopi * cutoffHz / sampleRate));
}

// A time shorter than 2^-52 s (or NaN) means no smoothing. No Nyquist limit.
inline float timeToKp(double sampleRate, double seconds) noexcept
{
  if (!(seconds >= epsilon52)) return 1.0f;
  return float(onePoleKp(twopi / (seconds * sampleRate)));
}

// Shared smoothing settings: one copy per engine, read by every smoothed value and filter.
struct SmootherCommon {
  float rate = 44100.0f;
  float kp = 1.0f;

  void setRate(float sampleRate) noexcept { rate = sampleRate; }

  // A time of 0 gives the Nyquist cutoff, whose coefficient is exactly 1.
  void setTime(float seconds) noexcept
  {
    const double fs = rate;
    const double cutoff = 1.0 / double(seconds);
    if (!(cutoff < fs / 2.0)) {
      kp = 1.0f;
      return;
    }
    kp = float(onePoleKp(twopi * std::fmax(cutoff, 0.0) / fs));
  }
};

// A (current, target) pair moved by one-pole steps.
struct Smoothed {
  float value = 0.0f;
  float target = 0.0f;

  void reset(float v) noexcept { value = target = v; }
  void push(float v) noexcept { target = v; }
  float process(float kp) noexcept { return value += kp * (target - value); }
};

} // namespace SomeDSP
