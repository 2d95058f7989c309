// SPDX-License-Identifier: GPL-3.0-or-later
#include "loudness.hpp"

#include <cmath>
#include <limits>

namespace Vantrel {
namespace Measure {

namespace {

constexpr double pi = 3.14159265358979323846;

struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double step(double x)
  {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The two stages of BS.1770-4's table 1 and 2, redesigned for any rate from the analog
// prototypes they come from (bilinear transform with prewarping at the stage's frequency); at
// 48 kHz the coefficients equal the standard's to its printed digits.
Biquad preFilter(double sampleRate)
{
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(pi * f0 / sampleRate);
  const double vh = std::pow(10.0, gainDb / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad rlbFilter(double sampleRate)
{
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(pi * f0 / sampleRate);
  const double a0 = 1.0 + k / q + k * k;
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double loudnessOf(double meanSquareSum) { return -0.691 + 10.0 * std::log10(meanSquareSum); }

} // namespace

std::vector<double> kWeighted(const std::vector<float> &channel, double sampleRate)
{
  Biquad shelf = preFilter(sampleRate), highpass = rlbFilter(sampleRate);
  std::vector<double> out(channel.size());
  for (std::size_t i = 0; i < channel.size(); ++i) out[i] = highpass.step(shelf.step(channel[i]));
  return out;
}

double integratedLoudness(const std::vector<std::vector<float>> &channels, double sampleRate)
{
  constexpr double silence = -std::numeric_limits<double>::infinity();
  if (channels.empty()) return silence;
  const std::size_t length = channels.front().size();
  const std::size_t block = std::size_t(std::llround(0.4 * sampleRate));
  const std::size_t step = block / 4;
  if (length < block || step == 0) return silence;
  const std::size_t blocks = (length - block) / step + 1;

  // Per block, the sum over channels of the mean square of the weighted signal.
  std::vector<double> z(blocks, 0.0);
  for (const auto &channel : channels) {
    const auto y = kWeighted(channel, sampleRate);
    for (std::size_t j = 0; j < blocks; ++j) {
      double sum = 0;
      for (std::size_t i = j * step; i < j * step + block; ++i) sum += y[i] * y[i];
      z[j] += sum / double(block);
    }
  }
  auto gatedMean = [&](double gate) {
    double sum = 0;
    std::size_t count = 0;
    for (double zj : z)
      if (zj > 0 && loudnessOf(zj) > gate) sum += zj, ++count;
    return count ? sum / double(count) : 0.0;
  };
  const double absolute = gatedMean(-70.0);
  if (!(absolute > 0)) return silence;
  const double relative = gatedMean(loudnessOf(absolute) - 10.0);
  return relative > 0 ? loudnessOf(relative) : silence;
}

} // namespace Measure
} // namespace Vantrel
