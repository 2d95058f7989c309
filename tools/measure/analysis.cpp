// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis.hpp"

#include "decay.hpp"
#include "spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vantrel {
namespace Measure {

namespace {

// Reduces a mono render to level, attack, decay, brightness and pitch-related figures. `measure`
// first builds a short-frame energy envelope, whose loudest frame anchors the later windows:
// centroids at set delays after it, and one long spectrum for the partials. Silent or short input
// returns early, so figures not yet computed stay at zero. `frameSize` is both the centroid window
// and the shortest tail accepted for the partial analysis.
constexpr size_t frameSize = 2048;

// Zero power maps to a finite floor instead of minus infinity, so comparisons and differences stay
// usable.
double toDb(double power) { return power > 0 ? 10.0 * std::log10(power) : -300.0; }

} // namespace

double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

double centroidHz(const std::vector<float> &signal, double sampleRate, size_t start, size_t length)
{
  double weighted = 0, total = 0;
  for (size_t at = start; at < start + length && at < signal.size(); at += frameSize / 2) {
    const auto power = hannPowerSpectrum(signal, at, frameSize, frameSize);
    // Bin 0 is skipped so that a DC offset cannot pull the centroid down. With power 1 at 1000 Hz
    // and 3 at 2000 Hz the result is 1750 Hz.
    for (size_t k = 1; k < power.size(); ++k) {
      weighted += power[k] * double(k) * sampleRate / double(frameSize);
      total += power[k];
    }
  }
  return total > 0 ? weighted / total : 0.0;
}

Figures measure(const std::vector<float> &signal, double sampleRate, double note)
{
  Figures f{};
  double peak = 0, sum = 0;
  for (float s : signal) {
    peak = std::max(peak, double(std::fabs(s)));
    sum += double(s) * double(s);
  }
  f.peakDb = peak > 0 ? 20.0 * std::log10(peak) : -300.0;
  f.rmsDb = toDb(signal.empty() ? 0.0 : sum / double(signal.size()));

  // Energy envelope in 2 ms frames.
  const size_t hop = std::max<size_t>(1, size_t(sampleRate * 0.002));
  std::vector<double> energy;
  for (size_t at = 0; at < signal.size(); at += hop) {
    double e = 0;
    for (size_t i = at; i < at + hop && i < signal.size(); ++i) e += double(signal[i]) * signal[i];
    energy.push_back(e);
  }
  if (energy.empty() || sum <= 0) return f;
  const size_t peakFrame = size_t(std::max_element(energy.begin(), energy.end()) - energy.begin());
  // The half places the attack at the frame's centre: peak frame 3 with 2 ms frames gives 7 ms.
  f.attackSecond = (double(peakFrame) + 0.5) * double(hop) / sampleRate;

  const double t60 = schroederT60(signal, sampleRate);
  f.t60Second = t60 > 0 ? t60 : double(signal.size()) / sampleRate;

  const size_t attackAt = peakFrame * hop;
  f.centroidHz = centroidHz(signal, sampleRate, 0, signal.size());
  auto windowCentroid = [&](double afterSecond) {
    const size_t at = attackAt + size_t(afterSecond * sampleRate);
    if (at + frameSize > signal.size()) return 0.0;
    double e = 0;
    for (size_t i = at; i < at + frameSize; ++i) e += double(signal[i]) * signal[i];
    // Both energies are divided by their sample counts, so windows of different lengths compare as
    // mean power. With the peak frame at -20 dB, a window below -80 dB reports 0.
    if (toDb(e / double(frameSize)) < toDb(energy[peakFrame] / double(hop)) - 60.0) return 0.0;
    return centroidHz(signal, sampleRate, at, frameSize);
  };
  f.centroidEarlyHz = windowCentroid(0.0);
  f.centroidMidHz = windowCentroid(0.3);
  f.centroidLateHz = windowCentroid(1.0);

  // The 24 strongest spectral peaks (within 30 dB of the strongest) of about 1.4 s after the
  // attack, each weighted by its power: how far each lies from the nearest harmonic of the note.
  const size_t n = 65536;
  // Clamping to the signal's size keeps the unsigned subtraction below from wrapping.
  const size_t start = std::min(signal.size(), attackAt + size_t(0.02 * sampleRate));
  const size_t length = std::min(n, signal.size() - start);
  if (length < frameSize) return f;
  const auto power = hannPowerSpectrum(signal, start, length, n);
  const double binHz = sampleRate / double(n);
  std::vector<std::pair<double, size_t>> peaks;
  // The bounds leave four neighbours on each side for the peak test.
  for (size_t k = 4; k + 4 < power.size(); ++k) {
    const double hz = double(k) * binHz;
    if (hz < 20.0 || hz > 16000.0) continue;
    bool isPeak = true;
    for (size_t d = 1; d <= 4 && isPeak; ++d)
      isPeak = power[k] > power[k - d] && power[k] >= power[k + d];
    if (isPeak) peaks.push_back({power[k], k});
  }
  std::sort(peaks.rbegin(), peaks.rend());
  if (peaks.size() > 24) peaks.resize(24);
  double weighted = 0, logSum = 0, total = 0, lowest = sampleRate;
  for (const auto &[p, k] : peaks) {
    // Peaks are sorted by falling power, so the first one under a thousandth of the strongest ends
    // the loop.
    if (toDb(p / peaks.front().first) < -30.0) break;
    const double r = double(k) * binHz / note;
    // The distance to the nearest harmonic is at most 0.5 and is doubled to span 0 to 1: a ratio
    // of 2.25 contributes 0.5.
    weighted += p * 2.0 * std::fabs(r - std::round(r));
    // Averaging logarithms gives a geometric mean: equal powers at 200 and 800 Hz yield 400 Hz.
    logSum += p * std::log2(double(k) * binHz);
    lowest = std::min(lowest, double(k) * binHz);
    total += p;
  }
  f.inharmonicity = total > 0 ? weighted / total : 0.0;
  f.partialHz = total > 0 ? std::exp2(logSum / total) : 0.0;
  f.lowestPartialHz = total > 0 ? lowest : 0.0;
  return f;
}

} // namespace Measure
} // namespace Vantrel
