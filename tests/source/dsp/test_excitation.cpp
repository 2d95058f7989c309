// SPDX-License-Identifier: GPL-3.0-or-later
#include "enginefixture.hpp"
#include "source/dsp/excitation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <iterator>
#include <memory>
#include <random>

using namespace Steinberg::Synth;
using namespace VantrelTest;
namespace PID = Steinberg::Synth::ParameterID;

namespace {
constexpr float fs = 96000.0f;

// Runs one Excitation without the engine. Parameters set through set() take effect at the next
// start(), while control is written directly by the tests.
struct ExcitationFixture {
  std::unique_ptr<GlobalParameter> param = std::make_unique<GlobalParameter>();
  Excitation ex;
  ExcitationControl control;
  // The seed is fixed, so two fixtures that draw in the same order get the same random numbers;
  // the impulse test below subtracts one from the other on that basis.
  SomeDSP::Pcg64 rng{11};

  void set(size_t id, double raw) { setRaw(*param, id, raw); }
  // Call this after the parameters are set, as it reads them once. It also writes control.density,
  // so a test that wants its own density must assign it afterwards.
  void start(float noteHz = 440.0f)
  {
    ex.setup(fs);
    ex.clear();
    VoiceSettings settings;
    readVoiceSettings(*param, settings);
    ex.noteOn(settings.excitation, fs);
    ex.setLowpass(settings.excitation, fs, noteHz, true);
    ex.setPulseDecay(settings.excitation, fs);
    control.density = 0.05f;
  }
  // Advances the excitation and the generator by one sample, so two calls are not interchangeable.
  float step(float e = 0.0f, float velocity = 1.0f)
  {
    return ex.process(e, control, velocity, rng, 1.0f);
  }
};

// Works on a cleared copy of the filter: the coefficients stay, the state goes, and the
// excitation's own lowpass is not advanced. Call it after start(), which sets those coefficients.
std::vector<float> impulseResponse(const SomeDSP::SVF &shape, float height, size_t n)
{
  SomeDSP::SVF svf = shape;
  svf.clear();
  std::vector<float> out;
  for (size_t i = 0; i < n; ++i) out.push_back(svf.lowpass(i == 0 ? height : 0.0f, 1.0f));
  return out;
}
} // namespace

TEST(Excitation, ZeroOscGainLeavesOnlyTheFilteredImpulse)
{
  ExcitationFixture f;
  f.set(PID::oscGain, 0.0);
  f.set(PID::impulseGain, 0.5);
  f.set(PID::oscLowpassCutoffSemi, 100.0);
  f.start();
  const auto expected = impulseResponse(f.ex.lowpass, 0.5f, 300);
  SomeDSP::Pcg64 untouched = f.rng;
  // Exact equality is possible because the reference runs the same filter arithmetic on the same
  // input, 0.5 and then zeros.
  for (size_t n = 0; n < expected.size(); ++n) ASSERT_EQ(f.step(), expected[n]) << n;
  EXPECT_EQ(f.rng(), untouched()); // the oscillator drew no random numbers
}

TEST(Excitation, ImpulseIsOnlyInTheFirstSample)
{
  ExcitationFixture with, without;
  with.set(PID::impulseGain, 1.0);
  without.set(PID::impulseGain, 0.0);
  for (auto *f : {&with, &without}) {
    f->set(PID::oscLowpassCutoffSemi, 120.0);
    f->set(PID::oscAttack, 0.01);
    f->start();
  }
  // The filter is linear: the difference of the two is the filter's response to one impulse.
  const auto expected = impulseResponse(with.ex.lowpass, 1.0f, 400);
  for (size_t n = 0; n < expected.size(); ++n) {
    // Equal seeds and settings make the oscillator part cancel. Rounding differs between the two
    // sums, hence a tolerance instead of equality.
    const float diff = with.step() - without.step();
    ASSERT_NEAR(diff, expected[n], 1e-5f) << n;
  }
}

TEST(Excitation, PeakSearchFindsTheContinuousMaximum)
{
  // Besides pairs whose first coefficient is the larger, there is an equal pair and a reversed
  // one, so the search cannot lean on their order.
  const double coefficients[][2] = {{0.5, 0.001}, {0.01, 0.0001},   {0.2, 0.2},
                                    {0.9, 0.05},  {0.001, 0.00001}, {0.3, 0.9}};
  for (const auto &c : coefficients) {
    const double t = Excitation::findEnvelopePeak(c[0], c[1]);
    const double found = Excitation::envelopeAt(t, c[0], c[1]);
    double best = 0;
    // The scan steps by 0.01 up to 100 and then by 0.01% of x. The two meet smoothly, since 100 *
    // 0.0001 is 0.01, and at x = 1e6 the step is 100, which keeps the long range affordable.
    for (double x = 0; x < 2e6; x = x < 100 ? x + 0.01 : x * 1.0001)
      best = std::fmax(best, Excitation::envelopeAt(x, c[0], c[1]));
    EXPECT_GE(t, 0.0);
    EXPECT_GE(found, best * (1.0 - 1e-8)) << c[0] << " " << c[1];
  }
}

TEST(Excitation, NormalisedEnvelopePeaksAtGainTimesVelocity)
{
  const double times[][2] = {{0.001, 1.0}, {0.01, 0.1}, {0.1, 0.05}, {0.0005, 0.002}, {1.0, 10.0}};
  for (const auto &t : times) {
    ExcitationFixture f;
    f.set(PID::oscGain, 0.5);
    f.set(PID::oscAttack, t[0]);
    f.set(PID::oscDecay, t[1]);
    f.start();
    const float velocity = 0.25f;
    double peak = 0;
    // The window grows with the attack so that it reaches the peak: 0.001 s gives about 2880
    // samples, 1 s about 1.9 million.
    const size_t n = size_t(fs * (t[0] * 20 + 0.01));
    for (size_t i = 0; i < n; ++i) {
      f.step(0.0f, velocity);
      // The envelope is rebuilt from its factors after each step, because the output itself also
      // carries the oscillator and the lowpass. With gain 0.5 and velocity 0.25 the peak must lie
      // within 1% of 0.125.
      peak = std::fmax(peak, double(f.ex.attack2 * f.ex.envelopeGain * f.ex.decay2 * velocity));
    }
    EXPECT_NEAR(peak, 0.5 * velocity, 0.5 * velocity * 0.01) << t[0] << " " << t[1];
  }
}

TEST(Excitation, PulseTrainIsPeriodicAtTheDensity)
{
  ExcitationFixture f;
  f.set(PID::oscNoisePulseRatio, 1.0);
  f.set(PID::oscJitter, 0.0);
  f.set(PID::oscPulseAmpRandomness, 0.0);
  f.set(PID::oscAttack, 0.0001);
  // The whole run is 2560 samples, about 27 ms, so a 100 s decay leaves the level almost flat and
  // periods can be compared.
  f.set(PID::oscDecay, 100.0);
  f.set(PID::impulseGain, 0.0);
  f.set(PID::oscLowpassCutoffSemi, 120.0); // well below Nyquist, so the filter settles fast
  f.start();
  // start() fills in only the density of control, so these values are placed by hand after it. A
  // density of 1/64 means one pulse every 64 samples and is exact in binary.
  f.control.jitter = 0.0f;
  f.control.noisePulseRatio = 1.0f;
  f.control.pulseAmpRandomness = 0.0f;
  f.control.density = 1.0f / 64.0f;

  std::vector<float> x;
  x.reserve(size_t(64) * 40);
  for (int n = 0; n < 64 * 40; ++n) x.push_back(f.step());
  // The largest sample of every period sits at the same place in it.
  std::vector<size_t> peaks;
  // The first eight periods are skipped to let the attack and the filter settle.
  for (size_t p = 8; p < 40; ++p) {
    size_t at = p * 64;
    for (size_t i = p * 64; i < (p + 1) * 64; ++i)
      if (x[i] > x[at]) at = i;
    peaks.push_back(at);
  }
  for (size_t i = 1; i < peaks.size(); ++i) EXPECT_EQ(peaks[i] - peaks[i - 1], 64u);
  // Compares period 10 with period 30, within 0.1% of the peak found in period 8.
  for (size_t i = size_t(64) * 10; i < size_t(64) * 11; ++i)
    EXPECT_NEAR(x[i], x[i + size_t(64) * 20], 1e-3f * std::fabs(x[peaks[0]])) << i;
}

TEST(Excitation, FullBounceWithSteepCurveStaysFinite)
{
  ExcitationFixture f;
  f.set(PID::oscNoisePulseRatio, 0.5);
  f.set(PID::oscDecay, 0.2);
  f.start();
  f.control.bounce = 1.0f;
  f.control.bounceCurve = 10.0f;
  f.control.noisePulseRatio = 0.5f;
  size_t silentOscillator = 0, vanishingDivisor = 0;
  // Two seconds are ten times the decay setting, long enough for the level to fall through both
  // ranges counted here.
  for (int n = 0; n < int(fs) * 2; ++n) {
    const float a = f.ex.smooth2;
    // With bounce 1 the divisor reduces to a^10, which vanishes long before a does: a = 0.1
    // already gives 1e-10. The level is read before the step that uses it.
    vanishingDivisor += a >= SomeDSP::epsilon23 && std::pow(a, 10.0f) < SomeDSP::epsilon23;
    const float y = f.step();
    ASSERT_TRUE(std::isfinite(y)) << n;
    ASSERT_TRUE(f.ex.pulsePhase >= 0.0f && f.ex.pulsePhase < 1.0f) << n << " " << f.ex.pulsePhase;
    silentOscillator += f.ex.smooth2 < SomeDSP::epsilon23;
  }
  // The decay went through the levels where 1 + bounce (a^curve - 1) vanishes, and below.
  EXPECT_GT(vanishingDivisor, 1000u);
  // Both counts prove that the run reached the critical levels; without them the finiteness checks
  // could pass on easy values alone.
  EXPECT_GT(silentOscillator, 0u);
}

// The level bound of the excitation, for thousands of random legal settings, with pulse
// densities from nothing to far above Nyquist (low temperaments and high notes reach those):
// from a cleared lowpass, sample k is at most the source bound times the sum of the first k+1
// magnitudes of the lowpass's impulse response.
TEST(Excitation, EveryLegalSettingStaysWithinTheLevelBound)
{
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Given logarithms as limits and wrapped in exp or pow, this draws evenly per decade, so small
  // values are tried as often as large ones.
  auto pick = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
  const size_t oscIds[] = {
    PID::impulseGain,        PID::oscGain,       PID::oscNoisePulseRatio,   PID::oscAttack,
    PID::oscDecay,           PID::oscNoiseDecay, PID::oscLowpassCutoffSemi, PID::oscLowpassQ,
    PID::oscLowpassKeyFollow};
  constexpr size_t length = 1024;
  double worstRatio = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    ExcitationFixture f;
    for (size_t id : oscIds) {
      const double r = unit(random);
      // About 20% of the draws pin a parameter to its lower end and 20% to its upper end, as r =
      // 0.3 does; the rest are uniform in between.
      f.param->value[id]->setFromNormalized(r < 0.2 ? 0.0 : r < 0.4 ? 1.0 : unit(random));
    }
    const bool oscillatorOnly = trial % 4 == 1;
    if (oscillatorOnly) f.set(PID::impulseGain, 0.0);
    const float noteHz = float(std::exp(pick(std::log(1e-3), std::log(4e4))));
    f.start(noteHz);
    auto &c = f.control;
    c.bounce = float(unit(random));
    c.bounceCurve = float(std::pow(10.0, pick(-1.0, 1.0)));
    c.jitter = float(unit(random));
    c.pulseAmpRandomness = float(unit(random));
    c.noisePulseRatio = trial % 3 == 0 ? 1.0f : float(unit(random));
    c.jitterMod = float(pick(-1.0, 1.0));
    c.noisePulseMod = float(pick(-1.0, 1.0));
    const double densities[] = {0.0, 0.25, 0.5, 0.5000001, 0.75, 1.0, 1e3, 1e9};
    // Even trials walk through the table, so trial 2 takes 0.25 and trial 16 starts over. Odd
    // trials draw a density between 1e-8 and 1e12.
    c.density = trial % 2 == 0 ? float(densities[size_t(trial / 2) % std::size(densities)])
                               : float(std::exp(pick(std::log(1e-8), std::log(1e12))));
    const float velocity = float(unit(random));

    // Velocity scales only the oscillator's share; the impulse enters at its full gain.
    const double source = f.param->value[PID::impulseGain]->getDouble()
      + Excitation::sourcePeak * f.param->value[PID::oscGain]->getDouble() * double(velocity);
    const auto h = impulseResponse(f.ex.lowpass, 1.0f, length);
    double reach = 0;
    for (size_t k = 0; k < length; ++k) {
      // A convolution cannot exceed the input's peak times the summed magnitudes of the response
      // so far. For h = 0.5, 0.3, -0.1 the reach grows 0.5, 0.8, 0.9.
      reach += std::fabs(double(h[k]));
      // The factor leaves room for rounding, and the tiny addend keeps the divisor below above
      // zero when both gains are 0.
      const double bound = source * reach * 1.001 + 1e-30;
      const float y = f.step(float(pick(-1.0, 1.0)), velocity);
      ASSERT_TRUE(std::isfinite(y)) << "trial " << trial << " sample " << k;
      ASSERT_LE(std::fabs(double(y)), bound)
        << "trial " << trial << " sample " << k << " density " << c.density;
      // Trials with an impulse are left out, since an impulse alone nearly meets the bound at its
      // first sample and would hide a loose oscillator bound.
      if (oscillatorOnly) worstRatio = std::max(worstRatio, std::fabs(double(y)) / bound);
    }
  }
  // The bound is not vacuous: the oscillator alone comes within a factor of a few of it.
  EXPECT_GT(worstRatio, 0.1);
}
