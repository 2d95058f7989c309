// SPDX-License-Identifier: GPL-3.0-or-later
// The parameters' IDs, in the state blob's order: never reorder, only append (see
// docs/development.md, "Adding a parameter"). No SDK header: the engine includes this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// The four per-line filter arrays are spaced by this in the enum, and their rows use it as count.
// Changing it moves every ID after lowpassCutoffSemi0 and trips the assertion on the total.
constexpr size_t nDelay = 64;      // FDN lines
// Length of the wave's ID block: modEnvelopeWavetable0 is 308, so modEnvelopeInterpolation lands
// on 308 + 128 = 436.
constexpr size_t nWavetable = 128; // envelope wave points

namespace ParameterID {
// Values count up from 0 without gaps. An array names just its first element, and element k has
// the ID of that name plus k.
enum ID : uint32_t {
  bypass,
  gain,
  gateAttackSecond,
  gateReleaseSecond,
  octave,
  semitone,
  milli,
  equalTemperament,
  pitchA4Hz,
  pitchBend,
  pitchBendRange,
  resetAtNoteOn,
  commonSmoothingTimeSecond,
  slideTimeSecond,
  slideType,
  impulseGain,
  oscGain,
  oscNoisePulseRatio,
  oscAttack,
  oscDecay,
  oscDensityHz,
  oscDensityKeyFollow,
  oscNoiseDecay,
  oscBounce,
  oscBounceCurve,
  oscJitter,
  oscPulseAmpRandomness,
  oscLowpassCutoffSemi,
  oscLowpassQ,
  oscLowpassKeyFollow,
  fdnEnable,
  fdnMatrixIdentityAmount,
  fdnFeedback,
  fdnOvertoneAdd,
  fdnOvertoneMul,
  fdnOvertoneOffset,
  fdnOvertoneModulo,
  fdnOvertoneRandomness,
  fdnInterpRate,
  fdnInterpLowpassSecond,
  fdnSeed,
  fdnRandomizeRatio,
  lowpassCutoffSemi0,
  // Skips the whole cutoff array: lowpassCutoffSemi0 is 42, so its elements take 42 to 105 and
  // this one is 106.
  fdnLowpassQ0 = lowpassCutoffSemi0 + nDelay,
  fdnHighpassCutoffSemi0 = fdnLowpassQ0 + nDelay,
  fdnHighpassQ0 = fdnHighpassCutoffSemi0 + nDelay,
  fdnLowpassCutoffSemi = fdnHighpassQ0 + nDelay,
  fdnLowpassCutoffSlope,
  fdnLowpassQ,
  fdnLowpassQSlope,
  fdnLowpassKeyFollow,
  fdnHighpassCutoffSemi,
  fdnHighpassCutoffSlope,
  fdnHighpassQ,
  fdnHighpassQSlope,
  fdnHighpassKeyFollow,
  modEnvelopeWavetable0,
  modEnvelopeInterpolation = modEnvelopeWavetable0 + nWavetable,
  modEnvelopeTime,
  modEnvelopeToFdnLowpassCutoff,
  modEnvelopeToFdnHighpassCutoff,
  modEnvelopeToFdnPitch,
  modEnvelopeToFdnOvertoneAdd,
  modEnvelopeToOscJitter,
  modEnvelopeToOscNoisePulseRatio,
  tremoloMix,
  tremoloDepth,
  tremoloDelayTime,
  tremoloModulationToDelayTimeOffset,
  tremoloModulationSmoothingHz,

  // One past the last ID, so it doubles as the parameter count. New IDs go directly before it.
  ID_ENUM_LENGTH,
};
} // namespace ParameterID

// An appended parameter has to raise this number too, which makes a change in the list's size a
// deliberate step.
static_assert(ParameterID::ID_ENUM_LENGTH == 449, "the parameter list has 449 entries");

} // namespace Synth
} // namespace Steinberg
