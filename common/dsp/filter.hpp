// SPDX-License-Identifier: GPL-3.0-or-later
// Trapezoidal state-variable filter (topology-preserving, after the Simper SVF derivation)
// and the cutoff helpers. Real-time safe.
#pragma once

#include "smoother.hpp"

#include <cmath>

namespace SomeDSP {

// ((2^(c/12) f - A) a + A) / fs with A = 440 * 2^((c - 69)/12): a = 0 is the absolute cutoff,
// a = 1 follows the note. Always 12-step octaves.
inline double keyFollowCutoff(double sampleRate, double noteHz, double cutoffSemi,
                              double follow) noexcept
{
  const double absolute = 440.0 * std::exp2((cutoffSemi - 69.0) / 12.0);
  return ((std::exp2(cutoffSemi / 12.0) * noteHz - absolute) * follow + absolute) / sampleRate;
}

// Prewarped gain of a normalized cutoff; NaN lands on the low bound.
inline float prewarp(double normalizedCutoff) noexcept
{
  double x = normalizedCutoff;
  if (!(x <= 0.49998)) x = std::isnan(x) ? 1e-5 : 0.49998;
  if (!(x >= 1e-5)) x = 1e-5;
  return float(std::tan(pi * x));
}

struct SVF {
  float ic1eq = 0.0f;
  float ic2eq = 0.0f;
  Smoothed g;
  Smoothed k;

  void clear() noexcept { ic1eq = ic2eq = 0.0f; }

  // One step; returns the band-pass, writes the low-pass into `lp`.
  inline float step(float x, float kp, float &lp) noexcept
  {
    const float gv = g.process(kp);
    const float kv = k.process(kp);
    const float bp = (ic1eq + gv * (x - ic2eq)) / (1.0f + gv * (gv + kv));
    lp = ic2eq + gv * bp;
    ic1eq = 2.0f * bp - ic1eq;
    ic2eq = 2.0f * lp - ic2eq;
    return bp;
  }

  float lowpass(float x, float kp) noexcept
  {
    float lp;
    step(x, kp, lp);
    return lp;
  }

  float highpass(float x, float kp) noexcept
  {
    float lp;
    const float bp = step(x, kp, lp);
    return x - k.value * bp - lp;
  }
};

} // namespace SomeDSP
