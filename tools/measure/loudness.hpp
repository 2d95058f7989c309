// SPDX-License-Identifier: GPL-3.0-or-later
// Integrated loudness after ITU-R BS.1770-4: K-weighting (a high shelf and a high-pass, made
// for the signal's own rate), mean squares over 400 ms blocks overlapping by 75 %, the absolute
// gate at -70 LKFS and the relative gate 10 LU below the loudness of the blocks above it.
#pragma once

#include <vector>

namespace Vantrel {
namespace Measure {

// -infinity when no block passes the gates (silence, or less than 400 ms of signal).
// `channels` are front channels (weight 1.0), all of the same length.
double integratedLoudness(const std::vector<std::vector<float>> &channels, double sampleRate);

// The signal after the K-weighting filter.
std::vector<double> kWeighted(const std::vector<float> &channel, double sampleRate);

} // namespace Measure
} // namespace Vantrel
