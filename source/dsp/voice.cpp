// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice.hpp"

#include <cmath>
#include <cstring>

namespace Steinberg {
namespace Synth {

using namespace ParameterID;
using SomeDSP::epsilon23;

void Voice::setup(float sampleRate)
{
  excitation.setup(sampleRate);
  fdn.setup(sampleRate, maxDelaySecond);
  tremolo.setup(sampleRate, maxTremoloDelaySecond);
}

size_t Voice::bufferBytes() const
{
  return fdn.bufferBytes() + tremolo.buffer.capacity() * sizeof(float);
}

float Voice::pitchToRatio(float notePitch) const
{
  float exponent = (notePitch - 69.0f) / equalTemperament;
  if (!(exponent >= -80.0f)) exponent = -80.0f; // NaN too
  if (exponent > 80.0f) exponent = 80.0f;
  return std::exp2(exponent);
}

void Voice::refillGaussianTable()
{
  SomeDSP::NormalDistribution normal(0.0f, 1.0f);
  for (size_t j = 0; j < nDelay; ++j)
    for (size_t l = 0; l < nDelay - j; ++l) gaussianTable[j][l] = normal(rng);
}

void Voice::loadEnvelopePoints()
{
  envelope.setPoints(int32_t(rawInt(modEnvelopeInterpolation)),
                     [&](int i) { return raw(modEnvelopeWavetable0 + size_t(i)); });
}

float Voice::stepsPerOctave() const
{
  return float(rawInt(ParameterID::equalTemperament))
    + float(displayOffset(ParameterID::equalTemperament));
}

double Voice::computeReferenceHz() const
{
  const double t = equalTemperament;
  // The integers count from their display offsets, as the editor shows them.
  auto shown = [&](ParameterID::ID id) { return double(rawInt(id)) + double(displayOffset(id)); };
  const double steps = shown(octave) * t + shown(semitone) + shown(milli) * 0.001
    + rawDouble(pitchBendRange) * rawDouble(pitchBend);
  const double hz = shown(pitchA4Hz) * std::exp2(steps / t);
  return hz < 1e30 ? hz : 1e30; // a coarse temperament can push this past the float range
}

void Voice::setPairs(float fs, Apply apply)
{
  const bool both = apply == Apply::both;
  pairsSettled = false;
  auto set = [&](SomeDSP::Smoothed &pair, float value) {
    if (both) pair.reset(value);
    else pair.push(value);
  };

  set(pitchModAmount, raw(modEnvelopeToFdnPitch));
  set(overtoneAddModAmount, raw(modEnvelopeToFdnOvertoneAdd));
  set(jitterModAmount, raw(modEnvelopeToOscJitter));
  set(noisePulseModAmount, raw(modEnvelopeToOscNoisePulseRatio));
  set(bounce, raw(oscBounce));
  set(bounceCurve, raw(oscBounceCurve));
  set(jitter, raw(oscJitter));
  set(pulseDensity,
      raw(oscDensityHz) * (1.0f + raw(oscDensityKeyFollow) * (pitchRatio.value - 1.0f)) / fs);
  set(pulseAmpRandomness, raw(oscPulseAmpRandomness));
  set(noisePulseRatio, raw(oscNoisePulseRatio));
  set(referenceHz, float(computeReferenceHz()));
  set(overtoneOffset, raw(fdnOvertoneOffset));
  set(overtoneMul, raw(fdnOvertoneMul));
  set(overtoneAdd, raw(fdnOvertoneAdd));
  set(overtoneModulo, raw(fdnOvertoneModulo));
  set(feedback, raw(fdnFeedback));
  set(tremoloMix, raw(ParameterID::tremoloMix));
  set(tremoloDepth, raw(ParameterID::tremoloDepth));
  set(tremoloDelay, raw(tremoloDelayTime) * fs);
  set(tremoloDelayOffset, raw(tremoloModulationToDelayTimeOffset));
  set(tremoloSmoothingKp,
      float(SomeDSP::onePoleKp(SomeDSP::twopi * rawDouble(tremoloModulationSmoothingHz) / fs)));
}

// Takes one envelope value, as one internal sample would.
void Voice::setFilters(float sampleRate, Apply apply)
{
  const float e = envelope.process();
  const double t = equalTemperament;
  const float lowpassMul = float(std::exp2(rawDouble(modEnvelopeToFdnLowpassCutoff) * e / t));
  const float highpassMul = float(std::exp2(rawDouble(modEnvelopeToFdnHighpassCutoff) * e / t));
  fdn.setFilters(param, sampleRate, noteHz(), lowpassMul, highpassMul, apply == Apply::both);
}

void Voice::setInterpolation(float sampleRate)
{
  fdn.interpRate = raw(fdnInterpRate);
  fdn.interpKp = SomeDSP::timeToKp(sampleRate, rawDouble(fdnInterpLowpassSecond));
}

void Voice::setParameters(float sampleRate)
{
  const int32_t newSeed = int32_t(rawInt(fdnSeed));
  if (newSeed != seed) {
    seed = newSeed;
    refillGaussianTable(); // from the running generator; only `reset` reseeds it
  }
  loadEnvelopePoints();
  fdnEnable = rawInt(ParameterID::fdnEnable) != 0;
  equalTemperament = stepsPerOctave();
  setPairs(sampleRate, Apply::target);
  excitation.setLowpass(param, sampleRate, noteHz(), false);
  setFilters(sampleRate, Apply::target);
  excitation.setPulseDecay(param, sampleRate);
  const bool resetToZero = state == releasing && slide() == SlideType::resetToZero;
  slideKp = SomeDSP::timeToKp(
    sampleRate, rawDouble(resetToZero ? gateReleaseSecond : slideTimeSecond));
  setInterpolation(sampleRate);
  gate.setReleaseTime(sampleRate, raw(gateReleaseSecond));
  gate.setAttackTime(sampleRate, raw(gateAttackSecond));
}

void Voice::reset(float sampleRate)
{
  state = resting;
  noteId = -1;
  delayKeyValid = false;
  seed = int32_t(rawInt(fdnSeed));
  rng.seed(uint32_t(seed));
  refillGaussianTable();

  loadEnvelopePoints();
  fdnEnable = rawInt(ParameterID::fdnEnable) != 0;
  equalTemperament = stepsPerOctave();
  setPairs(sampleRate, Apply::both);
  excitation.setLowpass(param, sampleRate, noteHz(), true);
  setFilters(sampleRate, Apply::both);

  envelope.reset();
  excitation.clear();
  pitchRatio.reset(1.0f);
  slideKp = SomeDSP::timeToKp(sampleRate, rawDouble(slideTimeSecond));
  fdn.clear();
  tremolo.clear(raw(tremoloModulationToDelayTimeOffset));
  gate.setAttackTime(sampleRate, raw(gateAttackSecond));
  gate.clearAttack();
}

void Voice::overtoneSeries(LineArray &overtone, float envelopeAdd) const
{
  const float offset = overtoneOffset.value;
  const float mul = overtoneMul.value;
  const float add = overtoneAdd.value + envelopeAdd;
  const float modulo = overtoneModulo.value;
  const float period = modulo + 1.0f;
  float u = 1.0f;
  if (modulo < epsilon23) {
    for (size_t j = 0; j < nDelay; ++j) {
      overtone[j] = (1.0f + overtoneRandom[j]) * u + offset;
      u = u * mul + add;
    }
  } else {
    for (size_t j = 0; j < nDelay; ++j) {
      overtone[j] = (1.0f + overtoneRandom[j]) * u + offset;
      const float q = (u * mul + add) / period;
      u = (q - std::floor(q)) * period;
    }
  }
}

void Voice::noteOn(int32_t id, float notePitch, float velocityGain, float sampleRate)
{
  velocity = velocityGain;
  noteId = id;
  delayKeyValid = false; // new random overtone offsets

  envelope.noteOn(raw(modEnvelopeTime), sampleRate);
  excitation.noteOn(param, sampleRate);

  const float randomness = raw(fdnOvertoneRandomness);
  for (size_t j = 0; j < nDelay; ++j)
    overtoneRandom[j] = randomness * (2.0f * SomeDSP::uniformFloat(rng) - 1.0f);

  const uint32_t matrixSeed = SomeDSP::uniformUInt(rng, 0u, 0xffffffffu);
  fdn.buildMatrix(
    matrixSeed, raw(fdnMatrixIdentityAmount), raw(fdnRandomizeRatio), gaussianTable);

  fdn.interpRate = raw(fdnInterpRate);
  const double interpSecond = rawDouble(fdnInterpLowpassSecond);
  fdn.interpKp = interpSecond == 0.0
    ? 1.0f
    : float(SomeDSP::onePoleKp(SomeDSP::twopi / (interpSecond * double(sampleRate))));

  gate.noteOn(false);
  slideKp = SomeDSP::timeToKp(sampleRate, rawDouble(slideTimeSecond));

  const float ratio = pitchToRatio(notePitch); // temperament from before this note

  const bool restart = rawInt(resetAtNoteOn) != 0 || state == resting;
  equalTemperament = stepsPerOctave();
  if (restart) {
    setPairs(sampleRate, Apply::both);
    const float hz = noteHz(); // at the previous pitch ratio
    excitation.setLowpass(param, sampleRate, hz, true);
    setFilters(sampleRate, Apply::both);
    excitation.clearForRestart();

    switch (slide()) {
      case SlideType::sustain:
        pitchRatio.reset(ratio);
        break;
      case SlideType::resetToZero:
        pitchRatio.reset(epsilon23);
        break;
      default: // always: glide on from where the pitch is
        break;
    }

    fdn.clear();
    LineArray overtone;
    overtoneSeries(overtone, 0.0f);
    fdn.setDelayTargets(sampleRate, overtone, hz);
    fdn.setDelayTimesToTargets();

    tremolo.clear(raw(tremoloModulationToDelayTimeOffset));
    gate.clearAttack();
  } else {
    setPairs(sampleRate, Apply::target);
    excitation.setLowpass(param, sampleRate, noteHz(), false);
    setFilters(sampleRate, Apply::target);
  }
  pitchRatio.target = ratio;
  state = playing;
}

void Voice::release(float sampleRate)
{
  state = releasing;
  if (slide() == SlideType::resetToZero) {
    pitchRatio.target = epsilon23;
    slideKp = SomeDSP::timeToKp(sampleRate, rawDouble(gateReleaseSecond));
  }
  gate.noteOff();
}

void Voice::smoothAll()
{
  const float kp = smoother.kp;
  if (!(pairsSettled && std::memcmp(&kp, &pairsKp, sizeof kp) == 0)) {
    uint32_t moved = 0;
    for (auto *pair :
         {&pitchModAmount, &overtoneAddModAmount, &jitterModAmount, &noisePulseModAmount, &bounce,
          &bounceCurve, &jitter, &pulseDensity, &pulseAmpRandomness, &noisePulseRatio,
          &referenceHz, &overtoneOffset, &overtoneMul, &overtoneAdd, &overtoneModulo, &feedback,
          &tremoloMix, &tremoloDepth, &tremoloDelay, &tremoloDelayOffset, &tremoloSmoothingKp}) {
      uint32_t before, after;
      std::memcpy(&before, &pair->value, sizeof before);
      pair->process(kp);
      std::memcpy(&after, &pair->value, sizeof after);
      moved |= before ^ after;
    }
    // A step that changed no bit repeats itself until a target or the coefficient changes.
    pairsSettled = moved == 0;
    pairsKp = kp;
  }
  pitchRatio.value += slideKp * (pitchRatio.target - pitchRatio.value);
}

float Voice::process(float sampleRate)
{
  smoothAll();
  envelope.refresh();
  if (state == resting) return 0.0f;

  const float e = envelope.process();

  ExcitationControl control;
  control.bounce = bounce.value;
  control.bounceCurve = bounceCurve.value;
  control.jitter = jitter.value;
  control.density = pulseDensity.value;
  control.pulseAmpRandomness = pulseAmpRandomness.value;
  control.noisePulseRatio = noisePulseRatio.value;
  control.jitterMod = jitterModAmount.value;
  control.noisePulseMod = noisePulseModAmount.value;
  const float x = excitation.process(e, control, velocity, rng, smoother.kp);

  float y = x;
  if (fdnEnable) {
    float f = referenceHz.value * pitchRatio.value
      * std::exp2(e * pitchModAmount.value / equalTemperament);
    if (!(f >= epsilon23)) f = epsilon23;
    // The series only changes while its inputs move; a settled note skips 64 divisions.
    const DelayKey key{overtoneOffset.value, overtoneMul.value,
                       overtoneAdd.value + e * overtoneAddModAmount.value, overtoneModulo.value, f};
    if (!(delayKeyValid && key == delayKey)) {
      LineArray overtone;
      overtoneSeries(overtone, e * overtoneAddModAmount.value);
      fdn.setDelayTargets(sampleRate, overtone, f);
      delayKey = key;
      delayKeyValid = true;
    }
    y = fdn.process(x, feedback.value, smoother.kp) * outputScale;
  }

  const float z = tremolo.process(y, x, tremoloSmoothingKp.value, tremoloDelayOffset.value,
                                  tremoloDelay.value, tremoloDepth.value, tremoloMix.value);
  const float g = gate.process();
  if (state == releasing && !(g > epsilon23)) state = resting;
  return z * g;
}

} // namespace Synth
} // namespace Steinberg
