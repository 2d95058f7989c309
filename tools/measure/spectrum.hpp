// SPDX-License-Identifier: GPL-3.0-or-later
// Spectral measures of a mono signal: Hann-windowed short-time spectra with the energy shares of
// frequency bands, the spectral centroid and a band's energy over time, and the partials of one
// long window found by peak picking with quadratic interpolation.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace Vantrel {
namespace Measure {

// In-place radix-2 FFT, forward (e^-i). The size must be a power of two.
void fft(std::vector<std::complex<double>> &x);

// |X_k|², k = 0..n/2, of `length` samples from `start` under a Hann window of that length,
// zero-padded to n (a power of two ≥ length). Samples past the signal's end count as 0.
std::vector<double> hannPowerSpectrum(const std::vector<float> &signal, std::size_t start,
                                      std::size_t length, std::size_t n);

// Short-time power spectra of the stretch [start, start + length): Hann frames of `frameSize`
// (a power of two) every frameSize / 4 samples. Samples outside the stretch count as 0 and the
// frames reach past both of its ends, so every sample of it weighs the same (the squared Hann
// windows at this overlap sum to a constant).
struct Spectrogram {
  double sampleRate = 0;
  std::size_t frameSize = 0;
  std::size_t hop = 0;
  double firstCentreSecond = 0;            // time of frame 0's centre, from `start`
  std::vector<std::vector<double>> frames; // |X_k|², k = 0..frameSize/2

  double binHz() const { return sampleRate / double(frameSize); }
  double centreSecond(std::size_t frame) const
  {
    return firstCentreSecond + double(frame * hop) / sampleRate;
  }
};

Spectrogram spectrogram(const std::vector<float> &signal, double sampleRate, std::size_t start,
                        std::size_t length, std::size_t frameSize = 4096);

// The share (0..1) of the energy that lies in [lowHz, highHz); 0 for silence.
double bandShare(const Spectrogram &s, double lowHz, double highHz);
// Energy-weighted mean frequency (DC left out); 0 for silence.
double centroidHz(const Spectrogram &s);
// Energy in [lowHz, highHz) per frame.
std::vector<double> bandEnergy(const Spectrogram &s, double lowHz, double highHz);

struct Partial {
  double hz;
  double db; // relative to the strongest partial (0 for it, negative for the others)
};

// The spectral peaks of one Hann window over [start, start + length), zero-padded to
// `fftSize` points: local maxima of the power spectrum within `withinDb` of the strongest and
// at or above `lowestHz`, each refined by a parabola through the dB values of its bin and its
// two neighbours. Sorted by frequency.
std::vector<Partial> partials(const std::vector<float> &signal, double sampleRate,
                              std::size_t start, std::size_t length,
                              std::size_t fftSize = std::size_t(1) << 18, double withinDb = 20.0,
                              double lowestHz = 20.0);

// Interval from a to b in cents (positive when b is higher).
double cents(double aHz, double bHz);

} // namespace Measure
} // namespace Vantrel
