// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency of a tone's strongest peak near a given one, to a thousandth of a cent: the
// Hann-windowed spectrum evaluated at any frequency (no bins), searched around the guess.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace VantrelTest {

constexpr double twoPi = 6.283185307179586;

// |DTFT| of the Hann-windowed signal at `hz`.
inline double windowedMagnitude(const std::vector<float> &x, double sampleRate, double hz)
{
  const double w = twoPi * hz / sampleRate;
  const std::complex<double> step(std::cos(w), -std::sin(w));
  std::complex<double> phasor(1.0, 0.0);
  std::complex<double> sum(0.0, 0.0);
  const double n = double(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double hann = 0.5 - 0.5 * std::cos(twoPi * (double(i) + 0.5) / n);
    sum += hann * double(x[i]) * phasor;
    phasor *= step;
    if ((i & 1023) == 1023) phasor /= std::abs(phasor); // keep the recurrence on the circle
  }
  return std::abs(sum);
}

// The frequency of the strongest peak within `spanCents` of `nearHz`: a scan in 1-cent steps,
// then a golden-section search down to a thousandth of a cent.
inline double peakHz(const std::vector<float> &x, double sampleRate, double nearHz,
                     double spanCents)
{
  auto at = [&](double cents) {
    return windowedMagnitude(x, sampleRate, nearHz * std::exp2(cents / 1200.0));
  };
  double best = -spanCents;
  double bestMag = -1.0;
  for (double c = -spanCents; c <= spanCents; c += 1.0) {
    const double m = at(c);
    if (m > bestMag) {
      bestMag = m;
      best = c;
    }
  }
  const double ratio = 0.6180339887498949;
  double a = best - 1.0, b = best + 1.0;
  double c1 = b - ratio * (b - a), c2 = a + ratio * (b - a);
  double m1 = at(c1), m2 = at(c2);
  while (b - a > 1e-3) {
    if (m1 > m2) {
      b = c2;
      c2 = c1;
      m2 = m1;
      c1 = b - ratio * (b - a);
      m1 = at(c1);
    } else {
      a = c1;
      c1 = c2;
      m1 = m2;
      c2 = a + ratio * (b - a);
      m2 = at(c2);
    }
  }
  return nearHz * std::exp2(0.5 * (a + b) / 1200.0);
}

} // namespace VantrelTest
