// SPDX-License-Identifier: GPL-3.0-or-later
// The sound figures on signals whose answers are known.
#include "measure/analysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Vantrel::Measure::measure;
// Synthesises decaying sums of sines and checks that measure recovers the decay, attack, level,
// centroid and partials they were built from. Apart from the silent buffer, the signals come from
// partials at this one rate, and each test hands measure the same f0.
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Partials at `ratios` of f0, decaying by 60 dB in `t60` seconds, with a linear attack.
std::vector<float> partials(double f0, std::vector<double> ratios, double t60, double attack,
                            double seconds = 3.0)
{
  std::vector<float> s(size_t(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / rate;
    double x = 0;
    for (size_t k = 0; k < ratios.size(); ++k) x += std::sin(2 * pi * f0 * ratios[k] * t + k);
    // The power is 0.001, or -60 dB, at t = t60. The floor on attack avoids 0/0 at the first
    // sample; with attack 0 only that sample is silenced.
    const double envelope =
      std::min(1.0, t / std::max(attack, 1e-9)) * std::pow(10.0, -3.0 * t / t60);
    // Each partial reaches at most 0.1, so three stay within the 0.3 that the peak check allows.
    s[i] = float(0.1 * envelope * x);
  }
  return s;
}

TEST(Analysis, DecayAttackAndLevelOfKnownEnvelopes)
{
  struct Case {
    double t60, attack;
  };
  for (const Case c : {Case{0.3, 0.0}, Case{1.5, 0.05}, Case{6.0, 0.3}}) {
    const auto f = measure(partials(440.0, {1, 2, 3}, c.t60, c.attack), rate, 440.0);
    EXPECT_NEAR(f.t60Second, c.t60, 0.05 * c.t60) << c.t60;
    // The fixed 4 ms matters for attack 0, where a purely relative tolerance would be zero.
    EXPECT_NEAR(f.attackSecond, c.attack, 0.004 + 0.1 * c.attack) << c.attack;
    EXPECT_LT(f.peakDb, 20 * std::log10(0.3) + 0.01);
  }
  const std::vector<float> silence(48000, 0.0f);
  EXPECT_LE(measure(silence, rate, 440.0).peakDb, -200.0);
}

TEST(Analysis, CentroidAndBrightnessOverTime)
{
  const auto sine = partials(1000.0, {1}, 4.0, 0.0);
  const auto f = measure(sine, rate, 1000.0);
  EXPECT_NEAR(f.centroidHz, 1000.0, 30.0);
  EXPECT_NEAR(f.centroidLateHz, 1000.0, 30.0);

  // A high partial that dies fast over a low one that rings: the sound darkens.
  auto low = partials(500.0, {1}, 4.0, 0.0);
  // Ratio 16 is 8 kHz, already 60 dB down at 0.4 s, so the late centroid is left to the 500 Hz
  // partial.
  const auto high = partials(500.0, {16}, 0.4, 0.0);
  for (size_t i = 0; i < low.size(); ++i) low[i] += high[i];
  const auto g = measure(low, rate, 500.0);
  EXPECT_GT(g.centroidEarlyHz, 2.0 * g.centroidMidHz);
  EXPECT_NEAR(g.centroidLateHz, 500.0, 30.0);
}

TEST(Analysis, InharmonicityAndPartials)
{
  const double f0 = 220.0;
  const auto harmonic = measure(partials(f0, {1, 2, 3, 4, 5, 6}, 3.0, 0.0), rate, f0);
  EXPECT_LT(harmonic.inharmonicity, 0.02);
  EXPECT_NEAR(harmonic.lowestPartialHz, f0, 2.0);
  // Ratios midway between harmonics are as far from them as possible, hence a figure near 1.
  const auto halfway = measure(partials(f0, {1.5, 2.5, 3.5, 4.5}, 3.0, 0.0), rate, f0);
  EXPECT_GT(halfway.inharmonicity, 0.95);
  EXPECT_NEAR(halfway.lowestPartialHz, 1.5 * f0, 2.0);
  // These lie 0, 0.24, 0.40 and 0.07 from the nearest harmonic, so the figure must land between
  // the two extremes above.
  const auto bell = measure(partials(f0, {1, 2.76, 5.40, 8.93}, 3.0, 0.0), rate, f0);
  EXPECT_GT(bell.inharmonicity, 0.3);
  EXPECT_LT(bell.inharmonicity, 0.7);
}

} // namespace
