// SPDX-License-Identifier: GPL-3.0-or-later
// How long a delay any line can take under the settings in force: over every note the keys
// reach, the whole bend range, the glide, the envelope's pitch modulation and the smallest
// overtone the series can give. The rings are sized to it, so most patches hold a few MB
// instead of 4 s of 64 lines.
#pragma once

#include "source/dsp/voicesettings.hpp"

namespace Steinberg {
namespace Synth {

struct DelayReach {
  // Lowest note pitch covered, in steps: note 0 with a cent of host tuning per step to spare.
  static constexpr double lowestPitch = -1.0;

  // Longest delay target in internal samples at internal rate `sampleRate`, held to
  // `ceilingSamples`. A note pitched below `lowestPitch` may ask for more; the line then holds
  // what its ring reaches.
  static double samples(const VoiceSettings &settings, float sampleRate,
                        double ceilingSamples) noexcept;
  // Smallest overtone any line can take, at least 2^-23 (what the delay formula divides by).
  static double smallestOvertone(const VoiceSettings &settings) noexcept;
  // Lowest frequency any line can be tuned to, at least 2^-23.
  static double lowestHz(const VoiceSettings &settings) noexcept;
};

} // namespace Synth
} // namespace Steinberg
