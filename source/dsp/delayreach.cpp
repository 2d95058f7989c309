// SPDX-License-Identifier: GPL-3.0-or-later
#include "delayreach.hpp"

#include "common/dsp/smoother.hpp"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

using SomeDSP::epsilon23;

namespace {
// The voice rounds in single precision where this works in double: the bound is widened by
// far more than the float error of its few steps.
constexpr double relativeMargin = 1.0 / 1024.0;

double shown(uint32_t raw, uint32_t id) { return double(raw) + double(displayOffset(id)); }
} // namespace

double DelayReach::smallestOvertone(const VoiceSettings &s) noexcept
{
  // ot_j = (1 + r_j) U_j + offset, |r_j| <= randomness, U_j >= 0 (the multiplier, the add and
  // the envelope's add are never negative, and the modulo wraps into [0, period)).
  const double offset = std::max(0.0, double(s.overtoneOffset));
  const double keep = std::max(0.0, 1.0 - double(s.overtoneRandomness));
  const double mul = std::max(0.0, double(s.overtoneMul));
  const double add = std::max(0.0, double(s.overtoneAdd));
  double lowestU = 1.0; // U_0
  if (!(double(s.overtoneModulo) < double(epsilon23))) {
    // Wrapped: a step can land on 0, except the first line, which is always 1.
    lowestU = 0.0;
  } else if (mul < 1.0) {
    // U moves monotonically from 1 toward the fixed point add' / (1 - mul), add' >= add.
    lowestU = std::min(1.0, add / (1.0 - mul));
  }
  const double lowest = keep * lowestU + offset;
  return std::max(lowest * (1.0 - relativeMargin), double(epsilon23));
}

double DelayReach::lowestHz(const VoiceSettings &s) noexcept
{
  using namespace ParameterID;
  if (s.slideType == SlideType::resetToZero) return double(epsilon23); // glides up from 2^-23
  const double t = double(s.equalTemperament) + double(displayOffset(equalTemperament));
  // The reference at the lowest bend, then the lowest note, then the envelope's pitch dip.
  const double steps = shown(s.octave, octave) * t + shown(s.semitone, semitone)
    + shown(s.milli, milli) * 0.001 - std::fabs(s.pitchBendRange);
  const double reference = std::min(shown(s.pitchA4Hz, pitchA4Hz) * std::exp2(steps / t), 1e30);
  // The voice holds the note's exponent to -80 octaves.
  const double noteOctaves = std::max((lowestPitch - 69.0) / t, -80.0);
  // Envelope values lie in [0, 1]: the deepest dip is the whole amount, when it is negative.
  const double dipOctaves = std::min(0.0, double(s.envelopeToPitch)) / t;
  const double hz = reference * std::exp2(noteOctaves + dipOctaves);
  return std::max(hz * (1.0 - relativeMargin), double(epsilon23));
}

double DelayReach::samples(const VoiceSettings &s, float sampleRate, double ceilingSamples) noexcept
{
  const double period = double(sampleRate) / (smallestOvertone(s) * lowestHz(s));
  // A line's delay is its period less its loop's own delay, and a highpass's phase lead makes
  // that negative by up to a quarter of the period.
  const double delay = 1.25 * period;
  // NaN (a patch no bound covers) takes the ceiling.
  return delay < ceilingSamples ? delay + 1.0 : ceilingSamples;
}

} // namespace Synth
} // namespace Steinberg
