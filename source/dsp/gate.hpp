// SPDX-License-Identifier: GPL-3.0-or-later
// Note gate: two release stages then two attack stages of one-pole smoothing. Real-time safe.
#pragma once

#include "common/dsp/smoother.hpp"

namespace Steinberg {
namespace Synth {

// Each process() call moves four chained one-pole stages toward the target and returns the last. A
// release also passes through the attack stages, so a long attack time slows it.
struct Gate {
  float target = 0.0f;
  float releaseKp = 1.0f;
  float gate1 = 0.0f;
  float gate2 = 0.0f;
  float attackKp = 1.0f;
  float gate3 = 0.0f;
  float gate4 = 0.0f;

  static float kpFor(float sampleRate, float seconds) noexcept
  {
    // Negated so that NaN also gives 1, which makes a stage copy its input at once.
    if (!(seconds >= SomeDSP::epsilon23)) return 1.0f;
    return SomeDSP::cutoffToKp(sampleRate, 1.0 / double(seconds));
  }

  void setReleaseTime(float sampleRate, float seconds) noexcept
  {
    releaseKp = kpFor(sampleRate, seconds);
  }
  void setAttackTime(float sampleRate, float seconds) noexcept
  {
    attackKp = kpFor(sampleRate, seconds);
  }

  void noteOn(bool restart) noexcept
  {
    target = 1.0f;
    // Filled at once, so only the attack stages shape the rise.
    gate1 = gate2 = 1.0f;
    if (restart) gate3 = gate4 = 0.0f;
  }

  void clearAttack() noexcept { gate3 = gate4 = 0.0f; }
  void noteOff() noexcept { target = 0.0f; }

  float process() noexcept
  {
    // Each stage reads the one just updated: with both coefficients at 1, a note-off returns 0 in
    // the same call.
    gate1 += releaseKp * (target - gate1);
    gate2 += releaseKp * (gate1 - gate2);
    gate3 += attackKp * (gate2 - gate3);
    gate4 += attackKp * (gate3 - gate4);
    return gate4;
  }
};

} // namespace Synth
} // namespace Steinberg
