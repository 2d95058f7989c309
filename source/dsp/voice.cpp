// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice.hpp"

#include "common/dsp/floatbits.hpp"

#include <cmath>

namespace Steinberg {
namespace Synth {

using namespace ParameterID;
using SomeDSP::epsilon23;

// Leaves sizes only, with no usable playing state: the engine follows it with reset before it
// renders. The rate passed in is the engine's doubled internal one.
void Voice::setup(float sampleRate, double reachSamples)
{
  excitation.setup(sampleRate);
  setupRings(sampleRate, reachSamples);
  tremolo.setup(sampleRate, maxTremoloDelaySecond);
}

// Kept apart from setup so that the engine's fitRings can resize the delay rings alone; fitRings
// then resets, since the lines no longer hold the old sound.
void Voice::setupRings(float sampleRate, double reachSamples)
{
  fdn.setup(sampleRate, maxDelaySecond, reachSamples);
}

size_t Voice::bufferBytes() const
{
  return fdn.bufferBytes() + tremolo.buffer.capacity() * sizeof(float);
}

// Note 69 gives ratio 1; with 12 steps per octave, note 81 gives (81 - 69) / 12 = 1 and so ratio
// 2. Holding the exponent to 80 either way keeps the result finite and above zero in single
// precision.
float Voice::pitchToRatio(float notePitch) const noexcept
{
  float exponent = (notePitch - 69.0f) / equalTemperament;
  if (!(exponent >= -80.0f)) exponent = -80.0f; // NaN too
  if (exponent > 80.0f) exponent = 80.0f;
  return std::exp2(exponent);
}

// Fills a triangle: row j gets nDelay - j values and the rest of the row is left untouched. The
// draws advance the same generator that note-ons and the excitation use, so an extra call shifts
// all later randomness.
void Voice::refillGaussianTable() noexcept
{
  SomeDSP::NormalDistribution normal(0.0f, 1.0f);
  for (size_t j = 0; j < nDelay; ++j)
    for (size_t l = 0; l < nDelay - j; ++l) gaussianTable[j][l] = normal(rng);
}

// What `reset` and `setParameters` take before the targets.
void Voice::loadBlockSettings() noexcept
{
  envelope.setPoints(int32_t(settings.envelopeInterpolation),
                     [&](int i) { return settings.envelopePoints[size_t(i)]; });
  fdnEnable = settings.fdnEnable;
  // Has to be in place before apply, because computeReferenceHz and setFilters both divide by it.
  equalTemperament = stepsPerOctave();
}

// The integers count from their display offsets, as the editor shows them.
float Voice::stepsPerOctave() const noexcept
{
  return float(settings.equalTemperament) + float(displayOffset(ParameterID::equalTemperament));
}

// Octave, semitone, milli and bend are summed in temperament steps, then turned into a factor on
// the A4 pitch. One octave up with 12 steps is 12 / 12 = 1, so 440 Hz becomes 880 Hz.
double Voice::computeReferenceHz() const noexcept
{
  auto shown = [](uint32_t raw, uint32_t id) { return double(raw) + double(displayOffset(id)); };
  const double t = equalTemperament;
  const double steps = shown(settings.octave, octave) * t + shown(settings.semitone, semitone)
    + shown(settings.milli, milli) * 0.001 + settings.pitchBendRange * settings.pitchBend;
  const double hz = shown(settings.pitchA4Hz, pitchA4Hz) * std::exp2(steps / t);
  // A NaN fails the comparison and becomes 1e30 as well.
  return hz < 1e30 ? hz : 1e30; // a coarse temperament can push this past the float range
}

void Voice::setPairs(float fs, Apply apply) noexcept
{
  const bool both = apply == Apply::both;
  // New targets must wake smoothAll, which skips the pairs while this flag is set; otherwise they
  // would never start to move.
  pairsSettled = false;
  auto set = [&](SomeDSP::Smoothed &pair, float value) {
    if (both) pair.reset(value);
    else pair.push(value);
  };
  // The density below follows the current, possibly still gliding pitch ratio, not its target. At
  // 100 Hz, key follow 1, ratio 2 and a rate of 100000 it is 100 * 2 / 100000 = 0.002 per sample;
  // with key follow 0 the pitch drops out.
  const VoiceSettings &v = settings;

  set(pitchModAmount, v.envelopeToPitch);
  set(overtoneAddModAmount, v.envelopeToOvertoneAdd);
  set(jitterModAmount, v.envelopeToJitter);
  set(noisePulseModAmount, v.envelopeToNoisePulseRatio);
  set(bounce, v.bounce);
  set(bounceCurve, v.bounceCurve);
  set(jitter, v.jitter);
  set(pulseDensity, v.densityHz * (1.0f + v.densityKeyFollow * (pitchRatio.value - 1.0f)) / fs);
  set(pulseAmpRandomness, v.pulseAmpRandomness);
  set(noisePulseRatio, v.noisePulseRatio);
  set(referenceHz, float(computeReferenceHz()));
  set(overtoneOffset, v.overtoneOffset);
  set(overtoneMul, v.overtoneMul);
  set(overtoneAdd, v.overtoneAdd);
  set(overtoneModulo, v.overtoneModulo);
  set(feedback, v.feedback);
  set(tremoloMix, v.tremoloMix);
  set(tremoloDepth, v.tremoloDepth);
  set(tremoloDelay, v.tremoloDelaySecond * fs);
  set(tremoloDelayOffset, v.tremoloDelayOffset);
  set(tremoloSmoothingKp, float(SomeDSP::onePoleKp(SomeDSP::twopi * v.tremoloSmoothingHz / fs)));
}

// Takes one envelope value, as one internal sample would.
void Voice::setFilters(float sampleRate, Apply apply) noexcept
{
  const float e = envelope.process();
  const double t = equalTemperament;
  // The envelope moves the cutoffs in temperament steps: an amount of 12 at envelope value 0.5
  // with 12 steps gives 2^0.5, about 1.41. At envelope value 0 the factor is 1.
  const float lowpassMul = float(std::exp2(settings.envelopeToLowpassCutoff * e / t));
  const float highpassMul = float(std::exp2(settings.envelopeToHighpassCutoff * e / t));
  fdn.setFilters(settings.filters, sampleRate, noteHz(), lowpassMul, highpassMul,
                 apply == Apply::both);
}

// The step `reset`, `setParameters` and both kinds of note-on share: the pairs, then the
// excitation lowpass and the network's filters at the resulting note frequency. With
// `Apply::both` the current values jump to the targets.
void Voice::apply(float sampleRate, Apply mode) noexcept
{
  setPairs(sampleRate, mode);
  excitation.setLowpass(settings.excitation, sampleRate, noteHz(), mode == Apply::both);
  setFilters(sampleRate, mode);
}

// A reset does not set these two; noteOn does so before a new note renders its first sample.
void Voice::setInterpolation(float sampleRate) noexcept
{
  fdn.interpRate = settings.interpRate;
  fdn.interpKp = SomeDSP::timeToKp(sampleRate, settings.interpLowpassSecond);
}

void Voice::setParameters(float sampleRate) noexcept
{
  const int32_t newSeed = int32_t(settings.seed);
  // Redraws only on a change, so repeated calls with the same seed leave the generator alone. The
  // new table is first used when the next note-on builds its matrix.
  if (newSeed != seed) {
    seed = newSeed;
    refillGaussianTable(); // from the running generator; only `reset` reseeds it
  }
  loadBlockSettings();
  apply(sampleRate, Apply::target);
  excitation.setPulseDecay(settings.excitation, sampleRate);
  // Repeats the choice made in release: while the pitch falls to zero it keeps the gate's release
  // time, which a parameter update would otherwise replace with the slide time halfway down.
  const bool resetToZero = state == releasing && settings.slideType == SlideType::resetToZero;
  slideKp =
    SomeDSP::timeToKp(sampleRate, resetToZero ? settings.gateReleaseSecond : settings.slideSecond);
  setInterpolation(sampleRate);
  gate.setReleaseTime(sampleRate, float(settings.gateReleaseSecond));
  gate.setAttackTime(sampleRate, settings.gateAttackSecond);
}

void Voice::reset(float sampleRate) noexcept
{
  state = resting;
  noteId = -1;
  delayKeyValid = false;
  seed = int32_t(settings.seed);
  // Seeding comes before the table is filled, so a reset with the same seed gives the same table
  // and the same draws after it.
  rng.seed(uint32_t(seed));
  refillGaussianTable();

  loadBlockSettings();
  apply(sampleRate, Apply::both);

  envelope.reset();
  excitation.clear();
  excitation.setPulseDecay(settings.excitation, sampleRate); // else the first note's is 1
  pitchRatio.reset(1.0f);
  slideKp = SomeDSP::timeToKp(sampleRate, settings.slideSecond);
  fdn.clear();
  tremolo.clear(settings.tremoloDelayOffset);
  gate.setAttackTime(sampleRate, settings.gateAttackSecond);
  gate.clearAttack();
}

// Starts at 1 and steps by u * mul + add: with mul 1 and add 1 the lines get 1, 2, 3, 4 and so on,
// before randomness and offset. A modulo of 3 makes the period 4 and wraps this to 1, 2, 3, 0, 1.
// The floor also lifts negative values into the period: -1 becomes 3.
void Voice::overtoneSeries(LineArray &overtone, float envelopeAdd) const noexcept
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

void Voice::noteOn(int32_t id, float notePitch, float velocityGain, float sampleRate) noexcept
{
  velocity = velocityGain;
  noteId = id;
  delayKeyValid = false; // new random overtone offsets

  envelope.noteOn(settings.envelopeSecond, sampleRate);
  excitation.noteOn(settings.excitation, sampleRate);

  // Each offset lies within plus or minus the randomness: 0.1 with a draw of 0.75 gives 0.1 * 0.5
  // = 0.05. These draws and the matrix seed are taken on every note-on, restart or not, in this
  // order.
  const float randomness = settings.overtoneRandomness;
  for (size_t j = 0; j < nDelay; ++j)
    overtoneRandom[j] = randomness * (2.0f * SomeDSP::uniformFloat(rng) - 1.0f);

  const uint32_t matrixSeed = SomeDSP::uniformUInt(rng, 0u, 0xffffffffu);
  fdn.buildMatrix(matrixSeed, settings.matrixIdentityAmount, settings.randomizeRatio,
                  gaussianTable);

  setInterpolation(sampleRate);
  gate.noteOn(false);
  slideKp = SomeDSP::timeToKp(sampleRate, settings.slideSecond);

  const float ratio = pitchToRatio(notePitch); // temperament from before this note

  // Read before the state becomes playing at the end, or a resting voice would not be seen as one.
  const bool restart = settings.resetAtNoteOn || state == resting;
  equalTemperament = stepsPerOctave();
  if (restart) {
    apply(sampleRate, Apply::both);
    // Taken before the slide type moves the ratio, so the delays set below start at the previous
    // pitch. With the network enabled, the first processed sample then sets targets from the new
    // ratio, as the delay key was made invalid above.
    const float hz = noteHz(); // at the previous pitch ratio
    excitation.clearForRestart();

    switch (settings.slideType) {
      case SlideType::sustain: pitchRatio.reset(ratio); break;
      // Starts just above zero, and the target set at the end makes the pitch rise from there.
      case SlideType::resetToZero: pitchRatio.reset(epsilon23); break;
      default: // always: glide on from where the pitch is
        break;
    }

    fdn.clear();
    LineArray overtone;
    overtoneSeries(overtone, 0.0f);
    fdn.setDelayTargets(sampleRate, overtone, hz);
    fdn.updateLoopDelays(); // the filters above were set before these periods
    // Without this the lines would sweep in from the previous note's delay times.
    fdn.setDelayTimesToTargets();

    tremolo.clear(settings.tremoloDelayOffset);
    gate.clearAttack();
  } else {
    // Without a restart the lines, tremolo and gate level are not cleared here: the sound rings on
    // while the values glide to the new note.
    apply(sampleRate, Apply::target);
  }
  // Shared by both paths: after a sustain restart the ratio is already there, in the other cases
  // it glides there at slideKp.
  pitchRatio.target = ratio;
  state = playing;
}

// The voice goes on rendering after this; process puts it to rest once the gate has closed.
void Voice::release(float sampleRate) noexcept
{
  state = releasing;
  if (settings.slideType == SlideType::resetToZero) {
    pitchRatio.target = epsilon23;
    slideKp = SomeDSP::timeToKp(sampleRate, settings.gateReleaseSecond);
  }
  gate.noteOff();
}

void Voice::smoothAll() noexcept
{
  const float kp = smoother.kp;
  // Compares the coefficient by its bits too, as the engine may set another smoothing time for a
  // block.
  if (!(pairsSettled && SomeDSP::sameBits(kp, pairsKp))) {
    uint32_t moved = 0;
    for (auto *pair : {&pitchModAmount,
                       &overtoneAddModAmount,
                       &jitterModAmount,
                       &noisePulseModAmount,
                       &bounce,
                       &bounceCurve,
                       &jitter,
                       &pulseDensity,
                       &pulseAmpRandomness,
                       &noisePulseRatio,
                       &referenceHz,
                       &overtoneOffset,
                       &overtoneMul,
                       &overtoneAdd,
                       &overtoneModulo,
                       &feedback,
                       &tremoloMix,
                       &tremoloDepth,
                       &tremoloDelay,
                       &tremoloDelayOffset,
                       &tremoloSmoothingKp}) {
      const uint32_t before = SomeDSP::bitsOf(pair->value);
      pair->process(kp);
      // Collects changed bits over all pairs, so one that still moves keeps the whole set
      // stepping. A pair may settle just short of its target, once the step is too small to alter
      // the float.
      moved |= before ^ SomeDSP::bitsOf(pair->value);
    }
    // A step that changed no bit repeats itself until a target or the coefficient changes.
    pairsSettled = moved == 0;
    pairsKp = kp;
  }
  // Stays outside the skip: it has its own coefficient, and note-ons, releases and the engine's
  // note-offs write its target without clearing pairsSettled.
  pitchRatio.value += slideKp * (pitchRatio.target - pitchRatio.value);
}

float Voice::process(float sampleRate) noexcept
{
  smoothAll();
  envelope.refresh();
  // Matters when the engine renders an old note ahead for a transition: the voice can come to rest
  // partway, and the remaining samples are then 0.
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

  // With the network off, the excitation goes straight to the tremolo.
  float y = x;
  if (fdnEnable) {
    // 2^0 is exactly 1: no power while the envelope does not move the pitch.
    const float octaves = e * pitchModAmount.value / equalTemperament;
    float f = referenceHz.value * pitchRatio.value * (octaves == 0.0f ? 1.0f : std::exp2(octaves));
    // The negated test also catches NaN, so the frequency handed to the network is never zero,
    // negative or NaN.
    if (!(f >= epsilon23)) f = epsilon23;
    // The series only changes while its inputs move; a settled note skips 64 divisions.
    const DelayKey key{overtoneOffset.value, overtoneMul.value,
                       overtoneAdd.value + e * overtoneAddModAmount.value, overtoneModulo.value, f};
    // The key holds the overtone add with its envelope part summed in, so a moving envelope with a
    // zero amount costs nothing. The random offsets are not in the key, which is why noteOn and
    // reset clear the flag.
    if (!(delayKeyValid && key == delayKey)) {
      LineArray overtone;
      overtoneSeries(overtone, e * overtoneAddModAmount.value);
      fdn.setDelayTargets(sampleRate, overtone, f);
      delayKey = key;
      delayKeyValid = true;
    }
    y = fdn.process(x, feedback.value, smoother.kp) * outputScale;
  }

  // The modulation source is the excitation x, not the network's output, so the tremolo follows
  // the strikes and not the ringing.
  const float z = tremolo.process(y, x, tremoloSmoothingKp.value, tremoloDelayOffset.value,
                                  tremoloDelay.value, tremoloDepth.value, tremoloMix.value);
  const float g = gate.process();
  // Tested only while releasing, since an attack may also start near zero gain. A NaN gain ends
  // the voice too, and this last sample is still returned.
  if (state == releasing && !(g > epsilon23)) state = resting;
  return z * g;
}

} // namespace Synth
} // namespace Steinberg
