// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameter.hpp"

#include <cmath>
#include <string>

namespace Steinberg {
namespace Synth {

namespace {
constexpr double invSqrt2 = 0.7071067811865476;
constexpr double qSlopeMax = 0.011048543456039806; // 1 / (64 sqrt 2)
} // namespace

const Scales::UInt Scales::boolScale(1);
const Scales::Linear Scales::defaultScale(0.0, 1.0);
const Scales::Linear Scales::bipolarScale(-1.0, 1.0);

const Scales::Decibel Scales::gain(-60.0, 60.0, true);
const Scales::Decibel Scales::gateAttack(-80.0, 40.0, true);
const Scales::Decibel Scales::envelopeTime(-80.0, 40.0, false);
const Scales::UInt Scales::octave(16);
const Scales::UInt Scales::semitone(168);
const Scales::UInt Scales::milli(2000);
const Scales::UInt Scales::equalTemperament(119);
const Scales::UInt Scales::pitchA4Hz(900);
const Scales::Linear Scales::pitchBendRange(0.0, 120.0);
const Scales::Decibel Scales::smoothingTime(-120.0, 40.0, true);
const Scales::UInt Scales::slideType(2);
const Scales::Decibel Scales::level(-100.0, 0.0, true);
const Scales::Decibel Scales::oscDensityHz(-20.0, 100.0, false);
const Scales::Linear Scales::oscDensityKeyFollow(0.0, 2.0);
const Scales::Decibel Scales::oscBounceCurve(-20.0, 20.0, false);
const Scales::Linear Scales::cutoffSemi(-120.0, 200.0);
const Scales::Decibel Scales::oscLowpassQ(-40.0, 60.0, false);
const Scales::Decibel Scales::matrixIdentityAmount(-60.0, 60.0, false);
const Scales::NegativeDecibel Scales::feedback(-100.0, 0.0, 1.0, true);
const Scales::Decibel Scales::overtoneAdd(-60.0, 40.0, true);
const Scales::Linear Scales::overtoneOffset(0.0, 64.0);
const Scales::Decibel Scales::overtoneModulo(-60.0, 60.0, true);
const Scales::Decibel Scales::interpRate(-40.0, 40.0, false);
const Scales::UInt Scales::seed(8388608);
const Scales::Linear Scales::cutoffOffsetSemi(-120.0, 120.0);
const Scales::Linear Scales::qOffset(-invSqrt2, invSqrt2);
const Scales::Linear Scales::cutoffSlope(-12.0, 12.0);
const Scales::Linear Scales::filterQ(0.01, invSqrt2);
const Scales::Linear Scales::qSlope(-qSlopeMax, qSlopeMax);
const Scales::UInt Scales::envelopeInterpolation(2);
const Scales::Linear Scales::tremoloDepth(-10.0, 10.0);
const Scales::Decibel Scales::tremoloDelayTime(-100.0, -20.0, false);
const Scales::Decibel Scales::tremoloSmoothingHz(-40.0, 40.0, false);

GlobalParameter::GlobalParameter()
{
  using namespace ParameterID;
  using ID = ParameterID::ID;
  using S = Scales;
  using LinearValue = DoubleValue<S::Linear>;
  using DecibelValue = DoubleValue<S::Decibel>;
  using NegativeDecibelValue = DoubleValue<S::NegativeDecibel>;
  constexpr int32 automate = Vst::ParameterInfo::kCanAutomate;

  value.resize(ID_ENUM_LENGTH);
  auto put = [&](ID id, ValueInterface *v) { value[id].reset(v); };

  put(bypass, new UIntValue(0, S::boolScale, "bypass", automate | Vst::ParameterInfo::kIsBypass));
  put(gain, new DecibelValue(S::gain.invmapDB(0.0), S::gain, "gain", automate));
  put(gateAttackSecond,
      new DecibelValue(S::gateAttack.invmap(0.01), S::gateAttack, "gateAttackSecond", automate));
  put(gateReleaseSecond,
      new DecibelValue(S::envelopeTime.invmap(0.01), S::envelopeTime, "gateReleaseSecond",
                       automate));
  put(octave, new UIntValue(12, S::octave, "octave", automate));
  put(semitone, new UIntValue(120, S::semitone, "semitone", automate));
  put(milli, new UIntValue(1000, S::milli, "milli", automate));
  put(equalTemperament, new UIntValue(11, S::equalTemperament, "equalTemperament", automate));
  put(pitchA4Hz, new UIntValue(340, S::pitchA4Hz, "pitchA4Hz", automate));
  put(pitchBend, new LinearValue(0.5, S::bipolarScale, "pitchBend", automate));
  put(pitchBendRange,
      new LinearValue(S::pitchBendRange.invmap(2.0), S::pitchBendRange, "pitchBendRange",
                      automate));
  put(resetAtNoteOn, new UIntValue(0, S::boolScale, "resetAtNoteOn", automate));
  put(commonSmoothingTimeSecond,
      new DecibelValue(S::smoothingTime.invmap(0.02), S::smoothingTime,
                       "commonSmoothingTimeSecond", automate));
  put(slideTimeSecond, new DecibelValue(0.0, S::smoothingTime, "slideTimeSecond", automate));
  put(slideType, new UIntValue(0, S::slideType, "slideType", automate));

  put(impulseGain, new DecibelValue(1.0, S::level, "impulseGain", automate));
  put(oscGain, new DecibelValue(S::level.invmapDB(0.0), S::level, "oscGain", automate));
  put(oscNoisePulseRatio, new LinearValue(0.0, S::defaultScale, "oscNoisePulseRatio", automate));
  put(oscAttack,
      new DecibelValue(S::envelopeTime.invmap(0.001), S::envelopeTime, "oscAttack", automate));
  put(oscDecay,
      new DecibelValue(S::envelopeTime.invmap(1.0), S::envelopeTime, "oscDecay", automate));
  put(oscDensityHz,
      new DecibelValue(S::oscDensityHz.invmap(7000.0), S::oscDensityHz, "oscDensityHz",
                       automate));
  put(oscDensityKeyFollow,
      new LinearValue(S::oscDensityKeyFollow.invmap(1.0), S::oscDensityKeyFollow,
                      "oscDensityKeyFollow", automate));
  put(oscNoiseDecay,
      new DecibelValue(S::envelopeTime.invmap(1.0), S::envelopeTime, "oscNoiseDecay", automate));
  put(oscBounce, new LinearValue(0.0, S::defaultScale, "oscBounce", automate));
  put(oscBounceCurve,
      new DecibelValue(S::oscBounceCurve.invmap(1.0), S::oscBounceCurve, "oscBounceCurve",
                       automate));
  put(oscJitter, new LinearValue(1.0, S::defaultScale, "oscJitter", automate));
  put(oscPulseAmpRandomness,
      new LinearValue(1.0, S::defaultScale, "oscPulseAmpRandomness", automate));
  put(oscLowpassCutoffSemi, new LinearValue(1.0, S::cutoffSemi, "oscLowpassCutoffSemi", automate));
  put(oscLowpassQ,
      new DecibelValue(S::oscLowpassQ.invmap(invSqrt2), S::oscLowpassQ, "oscLowpassQ", automate));
  put(oscLowpassKeyFollow, new LinearValue(0.0, S::defaultScale, "oscLowpassKeyFollow", automate));

  put(fdnEnable, new UIntValue(1, S::boolScale, "fdnEnable", automate));
  put(fdnMatrixIdentityAmount,
      new DecibelValue(S::matrixIdentityAmount.invmap(0.1), S::matrixIdentityAmount,
                       "fdnMatrixIdentityAmount", automate));
  put(fdnFeedback, new NegativeDecibelValue(1.0, S::feedback, "fdnFeedback", automate));
  put(fdnOvertoneAdd,
      new DecibelValue(S::overtoneAdd.invmap(1.0), S::overtoneAdd, "fdnOvertoneAdd", automate));
  put(fdnOvertoneMul,
      new DecibelValue(S::overtoneAdd.invmap(1.0), S::overtoneAdd, "fdnOvertoneMul", automate));
  put(fdnOvertoneOffset,
      new LinearValue(S::overtoneOffset.invmap(0.0), S::overtoneOffset, "fdnOvertoneOffset",
                      automate));
  put(fdnOvertoneModulo,
      new DecibelValue(S::overtoneModulo.invmap(0.0), S::overtoneModulo, "fdnOvertoneModulo",
                       automate));
  put(fdnOvertoneRandomness,
      new LinearValue(0.0, S::defaultScale, "fdnOvertoneRandomness", automate));
  put(fdnInterpRate, new DecibelValue(1.0, S::interpRate, "fdnInterpRate", automate));
  put(fdnInterpLowpassSecond,
      new DecibelValue(S::smoothingTime.invmap(0.005), S::smoothingTime,
                       "fdnInterpLowpassSecond", automate));
  put(fdnSeed, new UIntValue(0, S::seed, "fdnSeed", automate));
  put(fdnRandomizeRatio, new LinearValue(0.2, S::defaultScale, "fdnRandomizeRatio", automate));

  for (size_t j = 0; j < nDelay; ++j) {
    const auto idx = std::to_string(j);
    put(ID(lowpassCutoffSemi0 + j),
        new LinearValue(S::cutoffOffsetSemi.invmap(0.0), S::cutoffOffsetSemi,
                        ("lowpassCutoffSemi" + idx).c_str(), automate));
    put(ID(fdnLowpassQ0 + j),
        new LinearValue(S::qOffset.invmap(0.0), S::qOffset, ("fdnLowpassQ" + idx).c_str(),
                        automate));
    put(ID(fdnHighpassCutoffSemi0 + j),
        new LinearValue(S::cutoffOffsetSemi.invmap(0.0), S::cutoffOffsetSemi,
                        ("fdnHighpassCutoffSemi" + idx).c_str(), automate));
    put(ID(fdnHighpassQ0 + j),
        new LinearValue(S::qOffset.invmap(0.0), S::qOffset, ("fdnHighpassQ" + idx).c_str(),
                        automate));
  }

  put(fdnLowpassCutoffSemi, new LinearValue(1.0, S::cutoffSemi, "fdnLowpassCutoffSemi", automate));
  put(fdnLowpassCutoffSlope,
      new LinearValue(S::cutoffSlope.invmap(0.0), S::cutoffSlope, "fdnLowpassCutoffSlope",
                      automate));
  put(fdnLowpassQ, new LinearValue(1.0, S::filterQ, "fdnLowpassQ", automate));
  put(fdnLowpassQSlope,
      new LinearValue(S::qSlope.invmap(0.0), S::qSlope, "fdnLowpassQSlope", automate));
  put(fdnLowpassKeyFollow, new UIntValue(1, S::boolScale, "fdnLowpassKeyFollow", automate));
  put(fdnHighpassCutoffSemi,
      new LinearValue(S::cutoffSemi.invmap(-12.0), S::cutoffSemi, "fdnHighpassCutoffSemi",
                      automate));
  put(fdnHighpassCutoffSlope,
      new LinearValue(S::cutoffSlope.invmap(0.0), S::cutoffSlope, "fdnHighpassCutoffSlope",
                      automate));
  put(fdnHighpassQ, new LinearValue(1.0, S::filterQ, "fdnHighpassQ", automate));
  put(fdnHighpassQSlope,
      new LinearValue(S::qSlope.invmap(0.0), S::qSlope, "fdnHighpassQSlope", automate));
  put(fdnHighpassKeyFollow, new UIntValue(1, S::boolScale, "fdnHighpassKeyFollow", automate));

  for (size_t k = 0; k < nWavetable; ++k) {
    put(ID(modEnvelopeWavetable0 + k),
        new LinearValue(1.0 - double(k) * 0.0078125, S::defaultScale,
                        ("modEnvelopeWavetable" + std::to_string(k)).c_str(), automate));
  }
  put(modEnvelopeInterpolation,
      new UIntValue(2, S::envelopeInterpolation, "modEnvelopeInterpolation", automate));
  put(modEnvelopeTime,
      new DecibelValue(S::envelopeTime.invmapDB(0.0), S::envelopeTime, "modEnvelopeTime",
                       automate));
  put(modEnvelopeToFdnLowpassCutoff,
      new LinearValue(S::cutoffOffsetSemi.invmap(0.0), S::cutoffOffsetSemi,
                      "modEnvelopeToFdnLowpassCutoff", automate));
  put(modEnvelopeToFdnHighpassCutoff,
      new LinearValue(S::cutoffOffsetSemi.invmap(0.0), S::cutoffOffsetSemi,
                      "modEnvelopeToFdnHighpassCutoff", automate));
  put(modEnvelopeToFdnPitch,
      new LinearValue(S::cutoffOffsetSemi.invmap(0.0), S::cutoffOffsetSemi,
                      "modEnvelopeToFdnPitch", automate));
  put(modEnvelopeToFdnOvertoneAdd,
      new DecibelValue(0.0, S::overtoneAdd, "modEnvelopeToFdnOvertoneAdd", automate));
  put(modEnvelopeToOscJitter,
      new LinearValue(S::bipolarScale.invmap(0.0), S::bipolarScale, "modEnvelopeToOscJitter",
                      automate));
  put(modEnvelopeToOscNoisePulseRatio,
      new LinearValue(S::bipolarScale.invmap(0.0), S::bipolarScale,
                      "modEnvelopeToOscNoisePulseRatio", automate));

  put(tremoloMix, new LinearValue(0.0, S::defaultScale, "tremoloMix", automate));
  put(tremoloDepth,
      new LinearValue(S::tremoloDepth.invmap(2.0), S::tremoloDepth, "tremoloDepth", automate));
  put(tremoloDelayTime,
      new DecibelValue(S::tremoloDelayTime.invmapDB(-60.0), S::tremoloDelayTime,
                       "tremoloDelayTime", automate));
  put(tremoloModulationToDelayTimeOffset,
      new LinearValue(0.1, S::defaultScale, "tremoloModulationToDelayTimeOffset", automate));
  put(tremoloModulationSmoothingHz,
      new DecibelValue(S::tremoloSmoothingHz.invmap(10.0), S::tremoloSmoothingHz,
                       "tremoloModulationSmoothingHz", automate));

  for (size_t i = 0; i < value.size(); ++i) value[i]->setId(uint32_t(i));
}

double GlobalParameter::getDefaultNormalized(int32_t id)
{
  if (id < 0 || size_t(id) >= value.size()) return 0.0;
  return value[size_t(id)]->getDefaultNormalized();
}

} // namespace Synth
} // namespace Steinberg
