// SPDX-License-Identifier: GPL-3.0-or-later
// What strikes the resonator: a one-sample impulse plus a noise/pulse oscillator under its own
// attack-decay envelope, through a resonant lowpass. Real-time safe.
#pragma once

#include "common/dsp/filter.hpp"
#include "common/dsp/random.hpp"
#include "common/dsp/scale.hpp"
#include "source/dsp/voicesettings.hpp"

namespace Steinberg {
namespace Synth {

// Current values of the voice's smoothed pairs that the oscillator reads each sample.
struct ExcitationControl {
  float bounce = 0.0f;
  float bounceCurve = 1.0f;
  float jitter = 1.0f;
  float density = 0.0f; // cycles per internal sample
  float pulseAmpRandomness = 1.0f;
  float noisePulseRatio = 0.0f;
  float jitterMod = 0.0f;
  float noisePulseMod = 0.0f;
};

// Level bound. Before its lowpass, an excitation sample never exceeds in magnitude
//   raw impulseGain + sourcePeak * raw oscGain * velocity gain.
// The envelope peaks at oscGain * velocity; a normal deviate (deviation 1/3, polar method on
// 2^-64-step uniforms) stays within 2.7, so the noise term (deviate times pulse amplitude, itself
// a deviate or 1) within 2.7^2; the band-limited pulse within 1.5 (Dirichlet kernel, height
// times harmonic count <= 1 + density), plus up to 1.5 * pi / 2 of rounding near its poles.
struct Excitation {
  static constexpr float sourcePeak = 2.7f * 2.7f;

  float impulse = 0.0f;
  float attackKp = 1.0f;
  float decayKp = 1.0f;
  float envelopeGain = 1.0f;
  float attack1 = 0.0f;
  float attack2 = 0.0f;
  float decay1 = 1.0f;
  float decay2 = 1.0f;
  float envelopeKp = 1.0f;
  float smooth1 = 0.0f;
  float smooth2 = 0.0f;
  float pulsePhase = 0.0f; // cycles
  float pulseAmp = 1.0f;
  float pulseDecay = 1.0f;
  SomeDSP::SVF lowpass;

  void setup(float sampleRate) { envelopeKp = SomeDSP::cutoffToKp(sampleRate, 4000.0); }
  void noteOn(const ExcitationSettings &settings, float sampleRate) noexcept;
  void setLowpass(const ExcitationSettings &settings, float sampleRate, float noteHz,
                  bool resetCurrent) noexcept;
  void setPulseDecay(const ExcitationSettings &settings, float sampleRate) noexcept;
  void clear() noexcept;
  void clearForRestart() noexcept
  {
    smooth1 = smooth2 = 0.0f;
    lowpass.clear();
  }

  float process(float envelopeValue, const ExcitationControl &control, float velocity,
                SomeDSP::Pcg64 &rng, float smootherKp) noexcept;

  // Peak of the continuous attack-decay envelope for the two coefficients, and its position.
  static double envelopeAt(double t, double attackKp, double decayKp);
  static double findEnvelopePeak(double attackKp, double decayKp);
};

} // namespace Synth
} // namespace Steinberg
