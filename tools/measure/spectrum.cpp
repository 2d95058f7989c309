// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vantrel {
namespace Measure {

namespace {

// Turns stretches of a mono signal into Hann-windowed power spectra and reduces them to a few
// figures. There are two paths through fft: spectrogram makes the overlapping frames that
// bandEnergy, bandShare and centroidHz sum over, while hannPowerSpectrum makes the single
// zero-padded spectrum in which partials looks for peaks. Powers are plain squared magnitudes, not
// scaled for window or size, so band energies compare only between spectra made alike. No state is
// kept between calls.
constexpr double pi = 3.14159265358979323846;

// Periodic Hann window: four copies a quarter apart sum (squared) to 1.5 everywhere.
double hann(std::size_t i, std::size_t length)
{
  // Dividing by length, not length - 1, makes the window periodic: length 4 gives 0, 0.5, 1, 0.5.
  return 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(length));
}

double toDb(double power) { return power > 0 ? 10.0 * std::log10(power) : -400.0; }

} // namespace

void fft(std::vector<std::complex<double>> &x)
{
  const std::size_t n = x.size();
  if (n < 2) return;
  // Puts the input in bit-reversed order. j counts upwards with its carry running from the top bit
  // down: for n = 8 it goes 4, 2, 6, 1, 5, 3, 7. Testing i < j swaps each pair once, not back
  // again.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // One table of twiddles for the largest stage; smaller stages take every (n/len)-th.
  std::vector<std::complex<double>> twiddle(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k)
    twiddle[k] = std::polar(1.0, -2.0 * pi * double(k) / double(n));
  // Each pass joins neighbouring transforms of len / 2 points into one of len. For n = 8 the
  // stride goes 4, 2, 1, so the last pass uses all four twiddles.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t stride = n / len;
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        // Both values are copied before either slot is overwritten.
        const auto a = x[i + k];
        const auto b = x[i + k + len / 2] * twiddle[k * stride];
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
}

std::vector<double> hannPowerSpectrum(const std::vector<float> &signal, std::size_t start,
                                      std::size_t length, std::size_t n)
{
  std::vector<std::complex<double>> x(n, 0.0);
  // The window spans length, not n, so the zeros after it only make the bins finer. A signal that
  // ends early cuts the window off without rescaling it.
  for (std::size_t i = 0; i < length && i < n && start + i < signal.size(); ++i)
    x[i] = hann(i, length) * double(signal[start + i]);
  fft(x);
  // For real input the upper half of the spectrum mirrors the lower, so n / 2 + 1 bins hold
  // everything.
  std::vector<double> power(n / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
  return power;
}

Spectrogram spectrogram(const std::vector<float> &signal, double sampleRate, std::size_t start,
                        std::size_t length, std::size_t frameSize)
{
  Spectrogram s;
  s.sampleRate = sampleRate;
  s.frameSize = frameSize;
  // The hop is the step of the frame loop, so frameSize must be at least 4 for the loop to end.
  s.hop = frameSize / 4;
  // Negative for usual sizes: with 4096 samples at 48000 Hz the hop is 1024 and the first centre
  // lies at -1024 / 48000, about -0.021 s.
  s.firstCentreSecond = (double(s.hop) - double(frameSize) / 2.0) / sampleRate;
  const std::size_t end = std::min(signal.size(), start + length);
  std::vector<std::complex<double>> x(frameSize);
  // Frame f covers [start - frameSize + hop + f·hop, ... + frameSize).
  for (long long at = (long long)start - (long long)frameSize + (long long)s.hop;
       at < (long long)end; at += (long long)s.hop) {
    for (std::size_t i = 0; i < frameSize; ++i) {
      // Signed, because the first frames begin before the stretch and possibly before sample 0.
      // The range test comes before the signal is indexed.
      const long long n = at + (long long)i;
      const bool inside = n >= (long long)start && n < (long long)end;
      x[i] = inside ? hann(i, frameSize) * double(signal[std::size_t(n)]) : 0.0;
    }
    fft(x);
    std::vector<double> power(frameSize / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
    s.frames.push_back(std::move(power));
  }
  return s;
}

std::vector<double> bandEnergy(const Spectrogram &s, double lowHz, double highHz)
{
  std::vector<double> energy;
  energy.reserve(s.frames.size());
  for (const auto &frame : s.frames) {
    double e = 0;
    for (std::size_t k = 0; k < frame.size(); ++k) {
      const double hz = double(k) * s.binHz();
      // Half-open, so adjoining bands never count a bin twice. With bins of 11.72 Hz, 0 to 100 Hz
      // takes bins 0 to 8.
      if (hz >= lowHz && hz < highHz) e += frame[k];
    }
    energy.push_back(e);
  }
  return energy;
}

double bandShare(const Spectrogram &s, double lowHz, double highHz)
{
  double band = 0, total = 0;
  for (double e : bandEnergy(s, lowHz, highHz)) band += e;
  // The last bin lies at half the sample rate, so this upper limit takes in every bin.
  for (double e : bandEnergy(s, 0.0, s.sampleRate)) total += e;
  return total > 0 ? band / total : 0.0;
}

double centroidHz(const Spectrogram &s)
{
  double weighted = 0, total = 0;
  for (const auto &frame : s.frames)
    for (std::size_t k = 1; k < frame.size(); ++k) {
      weighted += frame[k] * double(k) * s.binHz();
      total += frame[k];
    }
  return total > 0 ? weighted / total : 0.0;
}

std::vector<Partial> partials(const std::vector<float> &signal, double sampleRate,
                              std::size_t start, std::size_t length, std::size_t fftSize,
                              double withinDb, double lowestHz)
{
  const auto power = hannPowerSpectrum(signal, start, length, fftSize);
  const double binHz = sampleRate / double(fftSize);
  std::vector<double> db(power.size());
  for (std::size_t k = 0; k < power.size(); ++k) db[k] = toDb(power[k]);
  // Rounded up to the first bin at or above lowestHz, so stronger content below it cannot set the
  // reference level. At 48000 Hz and 262144 points, 20 Hz gives bin 110.
  const std::size_t first = std::min(db.size(), std::size_t(std::ceil(lowestHz / binHz)));
  const double strongest =
    first < db.size() ? *std::max_element(db.begin() + long(first), db.end()) : -400.0;
  std::vector<Partial> found;
  if (strongest <= -400.0) return found;
  for (std::size_t k = 1; k + 1 < db.size(); ++k) {
    // Strict on the left only, so two equal top bins give one peak, not two or none.
    if (!(db[k] > db[k - 1] && db[k] >= db[k + 1])) continue;
    // Refining can raise a peak above its bin's level, so this first cut leaves 1 dB of slack; the
    // exact limit is applied to the refined levels below.
    if (db[k] < strongest - withinDb - 1.0 || double(k) * binHz < lowestHz) continue;
    // The vertex of the parabola through the three dB values.
    const double a = db[k - 1], b = db[k], c = db[k + 1];
    const double curvature = a - 2.0 * b + c;
    // Levels of -6, 0 and -2 dB give curvature -8 and offset 0.25, towards the louder neighbour,
    // with the peak at 0.25 dB.
    const double offset = curvature < 0 ? 0.5 * (a - c) / curvature : 0.0;
    found.push_back({(double(k) + offset) * binHz, b - 0.25 * (a - c) * offset});
  }
  // The reference is taken again from the refined levels, so the strongest partial comes out at
  // exactly 0 dB.
  double top = -400.0;
  for (const auto &p : found) top = std::max(top, p.db);
  std::vector<Partial> strong;
  for (auto p : found) {
    p.db -= top;
    if (p.db >= -withinDb) strong.push_back(p);
  }
  return strong;
}

// 440 to 880 Hz gives 1200. Both frequencies must be above 0.
double cents(double aHz, double bHz) { return 1200.0 * std::log2(bHz / aHz); }

} // namespace Measure
} // namespace Vantrel
