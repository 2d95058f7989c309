// SPDX-License-Identifier: GPL-3.0-or-later
// Writes interleaved samples to a WAV (32-bit float) or, by the ".flac" extension, a FLAC file.
#pragma once

#include <string>
#include <vector>

namespace Vantrel {
namespace Measure {

bool writeSound(const std::string &path, const std::vector<float> &interleaved, int channels,
                double sampleRate, int flacBits = 24);

} // namespace Measure
} // namespace Vantrel
