// SPDX-License-Identifier: GPL-3.0-or-later
// Decay time by Schroeder's backward integration (Schroeder 1965, "New method of measuring
// reverberation time"): the energy left after each instant, in dB of the whole, fitted by least
// squares from -5 to -25 dB and extrapolated to -60 dB (a T20 read as T60, as ISO 3382 does).
#pragma once

#include <vector>

namespace Vantrel {
namespace Measure {

// T60 in seconds of a signal that starts at its excitation. A render that stops before the
// sound has died loses the energy after its end; that part is added back from the fitted decay
// until the fit settles (the compensation of Lundeby et al. 1995), so the cut costs little as
// long as the render reaches -25 dB. 0 when the energy never falls by 25 dB (nor decays at all).
double schroederT60(const std::vector<float> &signal, double sampleRate);

} // namespace Measure
} // namespace Vantrel
