// SPDX-License-Identifier: GPL-3.0-or-later
#include "enginefixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Steinberg::Synth;
using namespace VantrelTest;
namespace PID = Steinberg::Synth::ParameterID;

namespace {
// A voice on its own, without the engine, so a test can step it sample by sample and look inside
// between steps. `fs` is the rate the voice itself runs at; EngineFixture takes the host rate,
// which is half of that. `voice` is declared after `settings` and `smoother`, which it is built
// from, so it is destroyed before them.
struct VoiceFixture {
  std::unique_ptr<GlobalParameter> param = std::make_unique<GlobalParameter>();
  VoiceSettings settings;
  SomeDSP::SmootherCommon smoother;
  std::unique_ptr<Voice> voice;
  float fs;

  explicit VoiceFixture(float rate) : fs(rate)
  {
    smoother.setRate(fs);
    smoother.setTime(0.04f);
    readVoiceSettings(*param, settings);
    voice = std::make_unique<Voice>(settings, smoother);
    voice->setup(fs);
  }
  // Only refreshes `settings`; the test decides when to call reset, setParameters or noteOn
  // afterwards.
  void set(size_t id, double raw)
  {
    setRaw(*param, id, raw);
    readVoiceSettings(*param, settings);
  }
};
} // namespace

TEST(Voice, DefaultNote69IsA440AndLineDelaysFollowTheHarmonicSeries)
{
  EngineFixture f(48000.0);
  f.noteOn(1, 69);
  f.render(1);
  const Voice &v = f.voice();
  EXPECT_FLOAT_EQ(v.referenceHz.value, 440.0f);
  EXPECT_FLOAT_EQ(v.noteHz(), 440.0f);
  EXPECT_EQ(v.equalTemperament, 12.0f);
  // Each line's delay is its period less what the loop adds on its own.
  for (size_t j = 0; j < nDelay; ++j) {
    const float expected = 96000.0f / (float(j + 1) * 440.0f);
    EXPECT_FLOAT_EQ(v.fdn.period[j], expected) << j;
    // Where the loop's own delay exceeds the period, the line's delay stops at 0.
    const float delay = std::fmax(v.fdn.period[j] - v.fdn.loopDelay[j], 0.0f);
    EXPECT_EQ(v.fdn.delayTarget[j], delay) << j;
    // The first note has nothing to glide from: the delays already stand at their targets.
    EXPECT_EQ(v.fdn.delayTime[j], delay) << j;
  }
}

TEST(Voice, PitchFollowsNoteAndTemperament)
{
  struct Case {
    int32_t pitch;
    // Raw values are offsets: temperament 11 means 12 steps per octave, and A4 340 means 440 Hz.
    uint32_t temperamentRaw, a4Raw;
    double expectedHz;
  } cases[] = {
    {81, 11, 340, 880.0},
    {57, 11, 340, 220.0},
    {70, 11, 340, 440.0 * std::exp2(1.0 / 12.0)},
    {81, 23, 340, 440.0 * std::exp2(12.0 / 24.0)},
    {69, 11, 342, 442.0},
    {60, 4, 340, 440.0 * std::exp2(-9.0 / 5.0)},
  };
  for (const auto &c : cases) {
    EngineFixture f(8000.0);
    f.set(PID::equalTemperament, c.temperamentRaw);
    f.set(PID::pitchA4Hz, c.a4Raw);
    f.set(PID::slideTimeSecond, 0.0);
    f.engine->reset(); // a resting voice takes the temperament at reset or while playing
    f.noteOn(1, c.pitch);
    f.render(4);
    EXPECT_NEAR(f.voice().noteHz(), c.expectedHz, c.expectedHz * 1e-5) << c.pitch;
  }
}

TEST(Voice, ImpulseLeavesEachLineAfterItsDelay)
{
  VoiceFixture f(16000.0f);
  f.set(PID::fdnMatrixIdentityAmount, 0.001);
  // Without feedback or oscillator, only the impulse's first pass can sound.
  f.set(PID::fdnFeedback, 0.0);
  f.set(PID::oscGain, 0.0);
  f.voice->reset(f.fs);
  f.voice->noteOn(1, 69.0f, 1.0f, f.fs);
  const auto delays = f.voice->fdn.delayTime;

  std::array<int, nDelay> firstSound;
  firstSound.fill(-1);
  for (int n = 0; n < 64; ++n) {
    f.voice->process(f.fs);
    const auto &out = f.voice->fdn.currentOutput();
    for (size_t i = 0; i < nDelay; ++i)
      if (firstSound[i] < 0 && out[i] != 0.0f) firstSound[i] = n;
  }
  for (size_t i = 0; i < nDelay; ++i) {
    EXPECT_FLOAT_EQ(f.voice->fdn.period[i], f.fs / (float(i + 1) * 440.0f));
    // A fractional delay is first heard at its whole part: 35.4 samples would give n = 35.
    EXPECT_EQ(firstSound[i], int(std::floor(delays[i]))) << "line " << i;
  }
}

TEST(Voice, GlidingNoteOnKeepsTheDelayContents)
{
  VoiceFixture f(16000.0f);
  f.voice->reset(f.fs);
  f.voice->setParameters(f.fs);
  f.voice->noteOn(1, 60.0f, 1.0f, f.fs);
  // Note 60 has a period of about 61 samples here, so the lines have gone round many times and
  // hold sound that a restart would lose.
  for (int n = 0; n < 3000; ++n) f.voice->process(f.fs);

  const auto timeBefore = f.voice->fdn.delayTime;
  const auto ringBefore = f.voice->fdn.ringSample(5, 40);
  const auto matrixBefore = f.voice->fdn.matrix;
  const auto randomBefore = f.voice->overtoneRandom;
  f.set(PID::fdnOvertoneRandomness, 0.5);
  f.voice->noteOn(2, 72.0f, 1.0f, f.fs); // reset switch off: a glide
  EXPECT_EQ(f.voice->fdn.delayTime, timeBefore);
  EXPECT_EQ(f.voice->fdn.ringSample(5, 40), ringBefore);
  EXPECT_NE(f.voice->fdn.matrix, matrixBefore);
  EXPECT_NE(f.voice->overtoneRandom, randomBefore);
  EXPECT_EQ(f.voice->gate.gate1, 1.0f);

  // The delays then move toward the new tuning at no more than the interpolation rate.
  const float rate = f.voice->fdn.interpRate;
  auto previous = f.voice->fdn.delayTime;
  for (int n = 0; n < 200; ++n) {
    f.voice->process(f.fs);
    // The small factor leaves room for float rounding in the subtraction.
    for (size_t i = 0; i < nDelay; ++i)
      ASSERT_LE(std::fabs(f.voice->fdn.delayTime[i] - previous[i]), rate * 1.0001f);
    previous = f.voice->fdn.delayTime;
  }
  EXPECT_LT(f.voice->fdn.delayTime[0], timeBefore[0]);
}

TEST(Voice, FdnOffPathLeavesTheNetworkStill)
{
  EngineFixture f(8000.0);
  f.noteOn(1, 69);
  f.render(64);
  f.set(PID::fdnEnable, 0);
  f.render(1); // the switch is read per block
  // Copies, taken once the switch is off. An unmoved write index shows that the lines are not even
  // written, rather than just muted.
  const auto lines = f.voice().fdn.lineOutput;
  const auto write = f.voice().fdn.writeIndex;
  const auto &out = f.render(256);
  EXPECT_GT(peakAbs(out), 1e-4);
  EXPECT_FALSE(f.voice().fdnEnable);
  EXPECT_EQ(f.voice().fdn.lineOutput, lines);
  EXPECT_EQ(f.voice().fdn.writeIndex, write);
}

TEST(Voice, ResetToZeroGlidesDownOnReleaseAndUpOnRestart)
{
  EngineFixture f(8000.0);
  f.set(PID::slideType, 2);
  f.set(PID::gateReleaseSecond, 0.5);
  f.set(PID::slideTimeSecond, 0.01);
  f.noteOn(1, 69);
  f.render(1);
  // A restart starts the pitch from 2^-23 and glides up toward the note.
  const float start = f.voice().pitchRatio.value;
  EXPECT_LT(start, 0.1f); // two samples up from 2^-23; "Sustain" would be exactly 1
  EXPECT_EQ(f.voice().pitchRatio.target, 1.0f);
  // 400 frames are 50 ms, five times the slide time.
  f.render(400);
  EXPECT_GT(f.voice().pitchRatio.value, 0.99f);

  f.noteOff(1);
  f.render(1);
  EXPECT_EQ(f.voice().state, Voice::releasing);
  EXPECT_EQ(f.voice().pitchRatio.target, SomeDSP::epsilon23);
  // On release the glide takes the gate's release time, not the slide time, at the doubled rate.
  EXPECT_EQ(f.voice().slideKp, SomeDSP::timeToKp(16000.0, double(0.5f)));
  float previous = f.voice().pitchRatio.value;
  // Eight blocks make 0.1 s, a fifth of the release time, and the pitch must fall in each one.
  for (int b = 0; b < 8; ++b) {
    f.render(100);
    EXPECT_LT(f.voice().pitchRatio.value, previous);
    previous = f.voice().pitchRatio.value;
  }
  EXPECT_LT(previous, 0.5f);
}
