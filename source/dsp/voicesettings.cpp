// SPDX-License-Identifier: GPL-3.0-or-later
#include "voicesettings.hpp"

#include "source/parameter.hpp"

namespace Steinberg {
namespace Synth {

// Copies parameter values from the store into a plain struct, so that the voice can work without
// touching the store. Three small lambdas fetch a value by id as float, double or integer, and the
// fields are then filled group by group. No smoothing, unit conversion or display offset is
// applied here; the voice does that when it takes the settings. The two filter banks share one
// lambda because they differ only in their ids.
void readVoiceSettings(const GlobalParameter &param, VoiceSettings &s) noexcept
{
  using namespace ParameterID;
  auto f = [&](uint32_t id) { return param.value[id]->getFloat(); };
  auto d = [&](uint32_t id) { return param.value[id]->getDouble(); };
  auto i = [&](uint32_t id) { return param.value[id]->getInt(); };

  s.seed = i(fdnSeed);
  s.envelopeInterpolation = i(modEnvelopeInterpolation);
  // Relies on the wavetable ids being consecutive: point k is read from the first id plus k.
  for (size_t k = 0; k < nWavetable; ++k) s.envelopePoints[k] = f(modEnvelopeWavetable0 + k);
  s.envelopeSecond = f(modEnvelopeTime);
  s.fdnEnable = i(ParameterID::fdnEnable) != 0;
  s.resetAtNoteOn = i(ParameterID::resetAtNoteOn) != 0;
  // A plain cast without a range check, so the parameter's integer values must match the
  // enumerators of `SlideType`.
  s.slideType = SlideType(i(ParameterID::slideType));

  // These stay raw; `stepsPerOctave` and `computeReferenceHz` in the voice add the display
  // offsets.
  s.equalTemperament = i(ParameterID::equalTemperament);
  s.octave = i(ParameterID::octave);
  s.semitone = i(ParameterID::semitone);
  s.milli = i(ParameterID::milli);
  s.pitchA4Hz = i(ParameterID::pitchA4Hz);
  s.pitchBend = d(ParameterID::pitchBend);
  s.pitchBendRange = d(ParameterID::pitchBendRange);

  s.slideSecond = d(slideTimeSecond);
  s.gateAttackSecond = f(ParameterID::gateAttackSecond);
  s.gateReleaseSecond = d(ParameterID::gateReleaseSecond);

  s.envelopeToPitch = f(modEnvelopeToFdnPitch);
  s.envelopeToOvertoneAdd = f(modEnvelopeToFdnOvertoneAdd);
  s.envelopeToJitter = f(modEnvelopeToOscJitter);
  s.envelopeToNoisePulseRatio = f(modEnvelopeToOscNoisePulseRatio);
  s.envelopeToLowpassCutoff = d(modEnvelopeToFdnLowpassCutoff);
  s.envelopeToHighpassCutoff = d(modEnvelopeToFdnHighpassCutoff);

  s.bounce = f(oscBounce);
  s.bounceCurve = f(oscBounceCurve);
  s.jitter = f(oscJitter);
  // Still in hertz; `setPairs` divides by the sample rate.
  s.densityHz = f(ParameterID::oscDensityHz);
  s.densityKeyFollow = f(ParameterID::oscDensityKeyFollow);
  s.pulseAmpRandomness = f(oscPulseAmpRandomness);
  s.noisePulseRatio = f(oscNoisePulseRatio);

  s.overtoneOffset = f(fdnOvertoneOffset);
  s.overtoneMul = f(fdnOvertoneMul);
  s.overtoneAdd = f(fdnOvertoneAdd);
  s.overtoneModulo = f(fdnOvertoneModulo);
  s.overtoneRandomness = f(fdnOvertoneRandomness);
  s.feedback = f(fdnFeedback);
  s.matrixIdentityAmount = f(fdnMatrixIdentityAmount);
  s.randomizeRatio = f(fdnRandomizeRatio);
  s.interpRate = f(fdnInterpRate);
  s.interpLowpassSecond = d(fdnInterpLowpassSecond);

  s.tremoloMix = f(ParameterID::tremoloMix);
  s.tremoloDepth = f(ParameterID::tremoloDepth);
  s.tremoloDelaySecond = f(tremoloDelayTime);
  s.tremoloDelayOffset = f(tremoloModulationToDelayTimeOffset);
  s.tremoloSmoothingHz = d(tremoloModulationSmoothingHz);

  auto &e = s.excitation;
  e.impulseGain = f(impulseGain);
  e.attackSecond = d(oscAttack);
  e.decaySecond = d(oscDecay);
  e.gain = d(oscGain);
  e.noiseDecaySecond = d(oscNoiseDecay);
  e.lowpassCutoffSemi = d(oscLowpassCutoffSemi);
  e.lowpassKeyFollow = d(oscLowpassKeyFollow);
  e.lowpassQ = d(oscLowpassQ);

  auto side = [&](NetworkFilterSide &b, uint32_t cutoff, uint32_t slope, uint32_t q,
                  uint32_t qSlope, uint32_t follow, uint32_t cutoffOffset0, uint32_t qOffset0) {
    b.cutoffSemi = d(cutoff);
    b.cutoffSlope = d(slope);
    b.q = d(q);
    b.qSlope = d(qSlope);
    // Widened from an integer switch to double, to serve as a factor of 0 or 1.
    b.keyFollow = double(i(follow));
    for (size_t k = 0; k < nDelay; ++k) {
      b.cutoffOffsetSemi[k] = d(cutoffOffset0 + uint32_t(k));
      b.qOffset[k] = d(qOffset0 + uint32_t(k));
    }
  };
  // All ids have the same type, so two swapped arguments would still compile; keep the order of
  // the lambda's parameters.
  side(s.filters.lowpass, fdnLowpassCutoffSemi, fdnLowpassCutoffSlope, fdnLowpassQ,
       fdnLowpassQSlope, fdnLowpassKeyFollow, lowpassCutoffSemi0, fdnLowpassQ0);
  side(s.filters.highpass, fdnHighpassCutoffSemi, fdnHighpassCutoffSlope, fdnHighpassQ,
       fdnHighpassQSlope, fdnHighpassKeyFollow, fdnHighpassCutoffSemi0, fdnHighpassQ0);
}

} // namespace Synth
} // namespace Steinberg
