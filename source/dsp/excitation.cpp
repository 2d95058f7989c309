// SPDX-License-Identifier: GPL-3.0-or-later
#include "excitation.hpp"

#include "peaksearch.hpp"

#include <cmath>

namespace Steinberg {
namespace Synth {

using SomeDSP::epsilon23;
using SomeDSP::epsilon52;

double Excitation::envelopeAt(double t, double attackKp, double decayKp)
{
  const double p = t + 1.0;
  const double attack = 1.0 - std::pow(1.0 - attackKp, p) * (1.0 + p * attackKp);
  const double decay = std::pow(1.0 - decayKp, p) * (1.0 + p * decayKp);
  return attack * decay;
}

double Excitation::findEnvelopePeak(double attackKp, double decayKp)
{
  return findMaximumAtOrAboveZero([&](double t) { return envelopeAt(t, attackKp, decayKp); });
}

void Excitation::noteOn(const ExcitationSettings &settings, float sampleRate) noexcept
{
  impulse = settings.impulseGain;
  pulsePhase = 0.0f;
  pulseAmp = 1.0f;

  const double fs = sampleRate;
  attackKp = SomeDSP::timeToKp(fs, settings.attackSecond);
  decayKp = SomeDSP::timeToKp(fs, settings.decaySecond);

  // Normalise so the envelope peaks at oscGain whatever the attack and decay times.
  double normalise = 1.0;
  if (attackKp != 1.0f && decayKp != 1.0f) {
    const double ka = attackKp, kd = decayKp;
    const double peak = envelopeAt(findEnvelopePeak(ka, kd), ka, kd);
    if (peak >= epsilon52) normalise = 1.0 / peak;
  }
  envelopeGain = float(normalise * settings.gain);
  attack1 = attack2 = 0.0f;
  decay1 = decay2 = 1.0f;
}

void Excitation::setLowpass(const ExcitationSettings &settings, float sampleRate, float noteHz,
                            bool resetCurrent) noexcept
{
  lowpass.g.push(SomeDSP::prewarp(SomeDSP::keyFollowCutoff(
    sampleRate, noteHz, settings.lowpassCutoffSemi, settings.lowpassKeyFollow)));
  lowpass.k.push(float(1.0 / settings.lowpassQ));
  if (resetCurrent) {
    lowpass.g.reset(lowpass.g.target);
    lowpass.k.reset(lowpass.k.target);
  }
}

void Excitation::setPulseDecay(const ExcitationSettings &settings, float sampleRate) noexcept
{
  const double n = settings.noiseDecaySecond * double(sampleRate);
  pulseDecay = n >= 1.0 ? float(std::pow(epsilon52, 1.0 / n)) : 0.0f;
}

void Excitation::clear() noexcept
{
  impulse = 0.0f;
  attack1 = attack2 = 0.0f;
  decay1 = decay2 = 1.0f;
  smooth1 = smooth2 = 0.0f;
  pulsePhase = 0.0f;
  pulseAmp = 1.0f;
  lowpass.clear();
}

float Excitation::process(float e, const ExcitationControl &control, float velocity,
                          SomeDSP::Pcg64 &rng, float smootherKp) noexcept
{
  float x = impulse;
  impulse = 0.0f;

  attack1 += attackKp * (1.0f - attack1);
  attack2 += attackKp * (attack1 - attack2);
  decay1 = (1.0f - decayKp) * decay1;
  decay2 += decayKp * (decay1 - decay2);
  const float env = attack2 * envelopeGain * decay2 * velocity;

  smooth1 += envelopeKp * (env - smooth1);
  smooth2 += envelopeKp * (smooth1 - smooth2);
  const float a = smooth2;

  if (a >= epsilon23) {
    const float c = SomeDSP::clamp01(e * control.jitterMod + control.jitter);
    const float m = SomeDSP::clamp01(e * control.noisePulseMod + control.noisePulseRatio);

    const float u = SomeDSP::uniformFloat(rng);
    // a^curve underflows to 0 for a long decay and a steep curve; with full bounce the divisor
    // would then be 0. Held at 2^-23 the pulses only get very fast.
    // With no bounce the divisor is exactly 1 whenever a^curve is finite, as it is for a <= 1
    // and a curve >= 0; only then is the power skipped.
    const bool noBounce = control.bounce == 0.0f && a <= 1.0f && control.bounceCurve >= 0.0f;
    float divisor =
      noBounce ? 1.0f : 1.0f + control.bounce * (std::pow(a, control.bounceCurve) - 1.0f);
    if (!(divisor >= epsilon23)) divisor = epsilon23;
    // Past 2^24 a float has no fraction left, so the wrap gives 0 all the same; the limit only
    // keeps infinity (and NaN) out of the phase.
    float increment = (1.0f - c + c * u) * control.density / divisor;
    if (!(increment <= 16777216.0f)) increment = 16777216.0f;
    pulsePhase += increment;

    SomeDSP::NormalDistribution normal(0.0f, 1.0f / 3.0f);
    if (pulsePhase >= 1.0f) {
      pulsePhase -= std::floor(pulsePhase);
      pulseAmp = 1.0f + control.pulseAmpRandomness * (normal(rng) - 1.0f);
    } else {
      pulseAmp *= pulseDecay;
    }
    const float n2 = normal(rng);

    const float noise = (1.0f - m) * n2 * pulseAmp;
    const float density = control.density;
    // With no pulse in the mix, m * b is a zero (b is always finite) that leaves a non-zero
    // noise term as it is; the pulse is needed only when the noise term is a zero too (the
    // sign of the sum).
    if (m == 0.0f && noise != 0.0f) {
      x += a * noise;
    } else {
      float b = 0.0f;
      if (density >= epsilon23) {
        // Odd harmonic count up to Nyquist: a band-limited pulse (Dirichlet kernel).
        const float harmonics = 2.0f * std::floor(0.5f / density) + 1.0f;
        const float theta = float(SomeDSP::pi) * pulsePhase;
        const float s = std::sin(theta);
        // Above Nyquist one harmonic is left and the height would grow with the density
        // without bound; it is held at its value at the Nyquist limit (see the level bound).
        const float height = density > 0.5f ? 0.5f : density;
        b = std::fabs(s) >= epsilon23 ? height * std::sin(harmonics * theta) / s : 1.0f;
      }
      x += a * (m * b + noise);
    }
  }

  return lowpass.lowpass(x, smootherKp);
}

} // namespace Synth
} // namespace Steinberg
