// SPDX-License-Identifier: GPL-3.0-or-later
// Delay-based tremolo: delay time and gain follow a smoothed copy of the excitation.
// Buffer sized in `setup`; everything else is real-time safe.
#pragma once

#include "common/dsp/smoother.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Steinberg {
namespace Synth {

struct Tremolo {
  float offsetKp = 1.0f; // 1 Hz glide of the delay offset
  float offset = 0.0f;
  uint64_t writeIndex = 0;
  std::vector<float> buffer;
  float mod1 = 0.0f;
  float mod2 = 0.0f;
  // Every sample written since the buffer was last zeroed was within historyLimit.
  bool historyLimited = true;
  static constexpr float historyLimit = 1e30f;
  static constexpr float gainLimit = 1e6f;

  void setup(float sampleRate, float maxDelaySecond)
  {
    offsetKp = float(SomeDSP::onePoleKp(SomeDSP::twopi / double(sampleRate)));
    const double len = std::floor(double(sampleRate) * double(maxDelaySecond)) + 2.0;
    buffer.assign(size_t(std::max(len, 4.0)), 0.0f);
    writeIndex = 0;
    historyLimited = true;
  }

  void clear(float delayOffset) noexcept
  {
    offset = delayOffset;
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    historyLimited = true;
    mod1 = mod2 = 0.0f;
  }

  // y: dry signal, x: modulation source. The remaining arguments are current smoothed values.
  float process(float y, float x, float smoothingKp, float delayOffset, float delaySamples,
                float depth, float mix) noexcept
  {
    mod1 += smoothingKp * (x - mod1);
    mod2 += smoothingKp * (mod1 - mod2);
    offset += offsetKp * (delayOffset - offset);

    const size_t size = buffer.size();
    historyLimited = historyLimited && std::fabs(y) <= historyLimit; // NaN too
    const float gain = 1.0f + depth * (mod2 - 1.0f);
    if (mix == 0.0f && y != 0.0f && historyLimited && std::fabs(gain) <= gainLimit) {
      // Without mix the wet term only counts when it is not finite, or when y is a zero (whose
      // sum takes its sign from the term). Every read lies within historyLimit, so the term is
      // at most 3 * gainLimit * historyLimit + |y|: y is what the whole formula gives.
      const size_t w = size_t(writeIndex);
      buffer[w] = y;
      writeIndex = w + 1 >= size ? 0 : w + 1;
      return y;
    }

    float d = (offset + mod2) * delaySamples;
    const float maxDelay = float(size - 1);
    if (!(d >= 0.0f)) d = 0.0f; // NaN too
    if (d > maxDelay) d = maxDelay;
    size_t n = size_t(d);
    if (n > size - 1) n = size - 1;
    const float fr = d - float(n);

    const size_t w = size_t(writeIndex);
    buffer[w] = y;
    const size_t i0 = w >= n ? w - n : w + size - n;
    const size_t i1 = i0 == 0 ? size - 1 : i0 - 1;
    const float r0 = buffer[i0];
    const float r1 = buffer[i1];
    writeIndex = w + 1 >= size ? 0 : w + 1;

    const float delayed = r0 + fr * (r1 - r0);
    return y + mix * (gain * delayed - y);
  }
};

} // namespace Synth
} // namespace Steinberg
