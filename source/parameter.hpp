// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's 449 parameters. The ID order is the state blob's layout: never reorder.
#pragma once

#include "../common/dsp/scale.hpp"
#include "../common/value/value.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Steinberg {
namespace Synth {

constexpr size_t nDelay = 64;      // FDN lines
constexpr size_t nWavetable = 128; // envelope wave points

namespace ParameterID {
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

  ID_ENUM_LENGTH,
};
} // namespace ParameterID

static_assert(ParameterID::ID_ENUM_LENGTH == 449, "the parameter list has 449 entries");

// Program-wide scale constants, shared by values, host parameters and widgets.
struct Scales {
  using Linear = SomeDSP::LinearScale<double>;
  using Decibel = SomeDSP::DecibelScale<double>;
  using NegativeDecibel = SomeDSP::NegativeDecibelScale<double>;
  using UInt = SomeDSP::UIntScale<double>;

  static const UInt boolScale;
  static const Linear defaultScale; // 0..1
  static const Linear bipolarScale; // -1..1

  static const Decibel gain;
  static const Decibel gateAttack;
  static const Decibel envelopeTime; // 0.0001..100 s
  static const UInt octave;
  static const UInt semitone;
  static const UInt milli;
  static const UInt equalTemperament;
  static const UInt pitchA4Hz;
  static const Linear pitchBendRange;
  static const Decibel smoothingTime;
  static const UInt slideType;
  static const Decibel level; // -100..0 dB, minToZero
  static const Decibel oscDensityHz;
  static const Linear oscDensityKeyFollow;
  static const Decibel oscBounceCurve;
  static const Linear cutoffSemi; // -120..200
  static const Decibel oscLowpassQ;
  static const Decibel matrixIdentityAmount;
  static const NegativeDecibel feedback;
  static const Decibel overtoneAdd; // -60..40 dB, minToZero
  static const Linear overtoneOffset;
  static const Decibel overtoneModulo;
  static const Decibel interpRate;
  static const UInt seed;
  static const Linear cutoffOffsetSemi; // -120..120
  static const Linear qOffset;
  static const Linear cutoffSlope;
  static const Linear filterQ;
  static const Linear qSlope;
  static const UInt envelopeInterpolation;
  static const Linear tremoloDepth;
  static const Decibel tremoloDelayTime;
  static const Decibel tremoloSmoothingHz;
};

struct GlobalParameter : public ParameterInterface {
  std::vector<std::unique_ptr<ValueInterface>> value;

  GlobalParameter();
  double getDefaultNormalized(int32_t id) override;
};

} // namespace Synth
} // namespace Steinberg
