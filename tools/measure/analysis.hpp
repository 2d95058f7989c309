// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of a struck sound, measured from a mono render that starts at the note-on.
#pragma once

#include <cstddef>
#include <vector>

namespace Vantrel {
namespace Measure {

struct Figures {
  double peakDb;          // sample peak, dBFS
  double rmsDb;           // RMS over the whole render, dBFS
  double attackSecond;    // note-on to the maximum of the energy envelope (2 ms frames)
  double t60Second;       // Schroeder T60 (decay.hpp); the render's length when it does not decay
  double centroidHz;      // energy-weighted spectral centroid of the whole sound
  double centroidEarlyHz; // centroid of the 43 ms after the attack peak
  double centroidMidHz;   // ... starting 0.3 s after it
  double centroidLateHz;  // ... starting 1.0 s after it (0 when that part is 60 dB down)
  double inharmonicity;   // 0: partials on harmonics of the note; about 0.5: unrelated to it
  double partialHz;       // power-weighted geometric mean frequency of the strongest partials
  double lowestPartialHz; // the lowest of those partials
};

Figures measure(const std::vector<float> &signal, double sampleRate, double noteHz);

// Energy-weighted spectral centroid of `length` samples from `start` (Hann windows of 2048).
double centroidHz(const std::vector<float> &signal, double sampleRate, std::size_t start,
                  std::size_t length);

// 12-TET frequency of a MIDI note at A4 = 440 Hz.
double noteHz(int note);

} // namespace Measure
} // namespace Vantrel
