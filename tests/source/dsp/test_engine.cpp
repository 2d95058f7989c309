// SPDX-License-Identifier: GPL-3.0-or-later
#include "enginefixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <cmath>
#include <limits>

using namespace Steinberg::Synth;
using namespace VantrelTest;
namespace PID = Steinberg::Synth::ParameterID;

TEST(Engine, VelocityMap)
{
  VelocityMap map;
  EXPECT_EQ(map.map(1.0f), 1.0f);
  EXPECT_NEAR(map.map(0.5f), 0.0316228f, 1e-6f);
  EXPECT_EQ(map.map(0.0f), 0.0f);
  EXPECT_EQ(map.map(-1.0f), 0.0f);
  EXPECT_EQ(map.map(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(map.map(5.0f), 1.0f);
}

TEST(Engine, HeldNotesHandTheVoiceBack)
{
  EngineFixture f;
  f.noteOn(1, 60, 0, 0.5f);
  f.noteOn(2, 72, 10, 1.0f);
  f.noteOn(3, 64, 10, 1.0f); // same frame as note 2: queue order, the later one wins
  f.render(32);
  EXPECT_EQ(f.voice().noteId, 3);
  EXPECT_EQ(f.engine->getHeldNotes().size(), 3u);

  // Releasing a held note that does not own the voice only forgets it.
  const float target = f.voice().pitchRatio.target;
  f.noteOff(2);
  f.render(8);
  EXPECT_EQ(f.voice().noteId, 3);
  EXPECT_EQ(f.voice().pitchRatio.target, target);
  EXPECT_EQ(f.voice().state, Voice::playing);
  ASSERT_EQ(f.engine->getHeldNotes().size(), 2u);
  EXPECT_EQ(f.engine->getHeldNotes().front().id, 1);

  // Releasing the owner hands over to the newest held note at its pitch and velocity.
  f.noteOff(3);
  f.render(8);
  EXPECT_EQ(f.voice().noteId, 1);
  EXPECT_EQ(f.voice().velocity, VelocityMap().map(0.5f));
  EXPECT_FLOAT_EQ(f.voice().pitchRatio.target, std::exp2(-9.0f / 12.0f));
  EXPECT_EQ(f.voice().state, Voice::playing);

  f.noteOff(99); // never held
  f.render(8);
  EXPECT_EQ(f.voice().state, Voice::playing);
  f.noteOff(1);
  f.render(8);
  EXPECT_EQ(f.voice().state, Voice::releasing);
}

TEST(Engine, ReleaseEndsInExactSilence)
{
  EngineFixture f;
  f.set(PID::gateReleaseSecond, 0.01);
  f.noteOn(1, 69);
  f.render(800);
  f.noteOff(1);
  int blocks = 0;
  while (f.voice().state != Voice::resting && blocks < 1000) {
    f.render(64);
    ++blocks;
  }
  ASSERT_EQ(f.voice().state, Voice::resting);
  EXPECT_GT(blocks, 1);
  // The decimator rings out, then the output is exactly 0 and stays so, whatever the knobs do.
  int settle = 0;
  double previousPeak = 1.0;
  while (settle < 1000) {
    const double peak = peakAbs(f.render(64));
    if (peak == 0.0) break;
    ASSERT_LE(peak, previousPeak * 1.01) << settle;
    previousPeak = peak;
    ++settle;
  }
  EXPECT_LT(settle, 1000);
  for (int b = 0; b < 20; ++b) {
    f.set(PID::gain, 100.0 + b);
    f.set(PID::fdnSeed, b);
    EXPECT_EQ(peakAbs(f.render(64)), 0.0);
  }
}

TEST(Engine, ResetGivesExactZeroUntilTheNextNoteOn)
{
  EngineFixture f;
  f.noteOn(1, 60);
  const auto &playing = f.render(512);
  EXPECT_GT(peakAbs(playing), 1e-3);
  f.engine->reset();
  EXPECT_EQ(f.voice().state, Voice::resting);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(peakAbs(f.render(64)), 0.0);
  f.noteOn(2, 60);
  EXPECT_GT(peakAbs(f.render(64)), 1e-3);
}

TEST(Engine, TheFirstNoteAfterSetUpPlaysAsTheSameNoteAfterAReset)
{
  // A short noise strike: the noise decays within 1 ms, well inside the first block. Both
  // engines reseed at their reset, so the same note plays the same bits unless the first one
  // strikes with a noise decay other than the parameters'.
  auto patch = [](EngineFixture &f) {
    f.set(ParameterID::oscNoisePulseRatio, 0.0);
    f.set(ParameterID::oscNoiseDecay, 0.001);
  };
  EngineFixture fresh, played;
  patch(fresh);
  patch(played);
  played.noteOn(1, 72);
  played.render(256);
  played.noteOff(1);
  played.render(256);
  played.engine->reset();
  fresh.engine->reset();
  fresh.noteOn(2, 60);
  played.noteOn(2, 60);
  for (int b = 0; b < 8; ++b) {
    SCOPED_TRACE(b);
    const auto first = fresh.render(128);
    ASSERT_EQ(first, played.render(128));
  }
}

TEST(Engine, RestartCrossFadesTheOldTail)
{
  EngineFixture f(8000.0);
  f.set(PID::resetAtNoteOn, 1);
  f.noteOn(1, 60);
  f.render(300);

  // Continue the old note on a copy of the voice: the tail the transition must hold.
  const auto &buffer = f.engine->getTransitionBuffer();
  const size_t length = buffer.size();
  ASSERT_EQ(length, size_t(std::floor(0.005 * 16000.0)) + 1);
  const uint64_t start = f.engine->getTransitionReadIndex();
  f.engine->setParameters();
  Voice twin = f.voice();
  std::vector<float> tail;
  for (size_t n = 0; n < length; ++n) tail.push_back(twin.process(16000.0f));

  f.noteOn(2, 67);
  f.engine->process(1, f.left.data(), f.right.data());
  ASSERT_TRUE(f.engine->getIsTransitioning());
  // Two slots played already; the others hold the faded tail.
  size_t nonzero = 0;
  for (size_t n = 2; n < length; ++n) {
    const float expected = (1.0f - float(n) / float(length)) * tail[n];
    ASSERT_FLOAT_EQ(buffer[(start + n) % length], expected) << n;
    nonzero += expected != 0.0f;
  }
  EXPECT_GT(nonzero, length / 2);
  EXPECT_EQ(f.voice().noteId, 2);

  // The transition lasts length - 1 internal samples; then only its end slot holds a value.
  const uint64_t end = f.engine->getTransitionEndIndex();
  EXPECT_EQ(end, start == 0 ? length - 1 : start - 1);
  size_t frames = 1;
  while (f.engine->getIsTransitioning() && frames < 1000) {
    f.engine->process(1, f.left.data(), f.right.data());
    ++frames;
  }
  EXPECT_EQ(frames, (length - 1) / 2);
  for (size_t n = 0; n < length; ++n) {
    if (n == end)
      EXPECT_EQ(buffer[n], (1.0f - float(length - 1) / float(length)) * tail[length - 1]);
    else EXPECT_EQ(buffer[n], 0.0f) << n;
  }
}

TEST(Engine, EventsOutsideTheBlockAreHandledAtItsEdges)
{
  struct Case {
    int64_t frame;
    size_t firstSound; // first output frame of a 16-frame block holding the note-on
  } cases[] = {{-5, 0}, {INT64_MIN, 0}, {7, 7}, {15, 15}, {16, 15}, {1000, 15}, {INT64_MAX, 15}};
  for (const auto &c : cases) {
    EngineFixture f;
    f.noteOn(1, 69, c.frame);
    const auto &out = f.render(16);
    size_t first = 0;
    while (first < out.size() && out[first] == 0.0f) ++first;
    EXPECT_EQ(first, c.firstSound) << c.frame;
    EXPECT_TRUE(f.engine->getNoteEvents().empty());
  }

  // Clamped events keep their queue order: on then off releases, off then on plays.
  EngineFixture a, b;
  a.noteOn(1, 69, 100);
  a.noteOff(1, 200);
  a.render(16);
  EXPECT_NE(a.voice().state, Voice::playing); // released (a first block may cut it at once)
  EXPECT_EQ(a.voice().noteId, 1);
  EXPECT_TRUE(a.engine->getHeldNotes().empty());
  b.noteOff(1, 300);
  b.noteOn(1, 69, 100);
  b.render(16);
  EXPECT_EQ(b.voice().state, Voice::playing);
  EXPECT_EQ(b.engine->getHeldNotes().size(), 1u);

  // Unsorted frames are still played in frame order.
  EngineFixture c;
  c.noteOn(1, 60, 10);
  c.noteOn(2, 72, 5);
  c.render(16);
  EXPECT_EQ(c.voice().noteId, 1);
}

TEST(Engine, EmptyBlockHandlesQueuedEventsAndStillTakesTheSmoothingTime)
{
  EngineFixture f;
  for (int i = 0; i < 1100; ++i) f.noteOn(i, 60 + i % 12); // past the reserved capacity
  f.set(PID::commonSmoothingTimeSecond, 0.0);
  f.engine->process(0, nullptr, nullptr);
  EXPECT_TRUE(f.engine->getNoteEvents().empty());
  EXPECT_EQ(f.voice().noteId, 1099);
  EXPECT_EQ(f.engine->getSmoother().kp, 1.0f);
  EXPECT_EQ(f.engine->getHeldNotes().size(), 1100u);
}

TEST(Engine, AbsurdNotesRenderFiniteSamples)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int32_t pitch;
    float tuning, velocity;
  } cases[] = {{69, nan, 1.0f},        {1000, 0.0f, 1.0f},      {-1000, 0.0f, 1.0f},
               {INT32_MAX, inf, 1.0f}, {INT32_MIN, -inf, 1.0f}, {60, 1e30f, nan},
               {60, 0.0f, inf},        {60, 0.0f, -inf}};
  for (bool pulses : {false, true}) {
    for (const auto &c : cases) {
      EngineFixture f;
      if (pulses) f.set(PID::oscNoisePulseRatio, 1.0);
      f.engine->pushNoteEvent(true, 0, 1, c.pitch, c.tuning, c.velocity);
      for (int b = 0; b < 4; ++b) {
        const auto &out = f.render(256);
        ASSERT_TRUE(allFinite(out)) << c.pitch << " " << c.tuning << " " << c.velocity;
      }
      const auto &fdn = f.voice().fdn;
      for (size_t i = 0; i < nDelay; ++i) {
        ASSERT_GE(fdn.delayTime[i], 0.0f);
        ASSERT_LE(fdn.delayTime[i], float(fdn.ringLength() - 1));
      }
    }
  }
}

TEST(Engine, ParametersAtTheirBoundsKeepIndicesInside)
{
  // Every parameter at 0, at 1, and alternating, with notes at both ends of the keyboard.
  for (int pattern = 0; pattern < 3; ++pattern) {
    EngineFixture f;
    for (size_t id = 0; id < f.engine->param.value.size(); ++id) {
      const double normalized = pattern == 2 ? double(id % 2) : double(pattern);
      f.engine->param.value[id]->setFromNormalized(normalized);
    }
    f.engine->reset();
    for (int32_t pitch : {0, 127, 60}) {
      f.noteOn(pitch + 1, pitch);
      for (int b = 0; b < 4; ++b) f.render(128);
      const Voice &v = f.voice();
      for (size_t i = 0; i < nDelay; ++i) {
        ASSERT_TRUE(v.fdn.delayTime[i] >= 0.0f
                    && v.fdn.delayTime[i] <= float(v.fdn.ringLength() - 1))
          << pattern << " " << pitch << " " << i << " " << v.fdn.delayTime[i];
      }
      ASSERT_LT(v.tremolo.writeIndex, v.tremolo.buffer.size());
      ASSERT_LT(v.fdn.writeIndex, v.fdn.ringLength());
      ASSERT_FALSE(std::isnan(v.excitation.pulsePhase));
    }
  }
}

namespace {
// Sum of magnitudes of an impulse response, long enough for the slowest pole to die out.
template<typename Process> double responseNorm(Process process, size_t n = 1 << 17)
{
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += std::fabs(double(process(i == 0 ? 1.0f : 0.0f)));
  return sum;
}
} // namespace

// A low temperament with strong density key follow drives the pulse density far above Nyquist.
// Without the network and the tremolo, the output then obeys the excitation's level bound,
// carried through the lowpass, gate, 0 dB output gain and the decimator.
TEST(Engine, PulsesAboveNyquistKeepTheExcitationLevelBound)
{
  for (int pitch : {69, 100, 127}) {
    EngineFixture f(48000.0);
    f.set(PID::fdnEnable, 0);
    f.set(PID::tremoloMix, 0.0);
    f.set(PID::equalTemperament, 0); // one step per octave
    f.set(PID::oscDensityKeyFollow, 2.0);
    f.set(PID::oscNoisePulseRatio, 1.0);
    f.set(PID::gain, 1.0);
    f.engine->reset();
    f.noteOn(1, pitch);
    f.render(64);
    const auto &lowpass = f.voice().excitation.lowpass;
    SomeDSP::SVF svf = lowpass;
    svf.clear();
    const double lowpassNorm = responseNorm([&](float x) { return svf.lowpass(x, 1.0f); });
    SomeDSP::HalfBandDecimator a, b;
    const double decimatorNorm = 0.5
      * (responseNorm([&](float x) { return a.branchA.process(x); })
         + responseNorm([&](float x) { return b.branchB.process(x); }));
    const double source = f.engine->param.value[PID::impulseGain]->getDouble()
      + Excitation::sourcePeak * f.engine->param.value[PID::oscGain]->getDouble();
    const double bound = source * lowpassNorm * decimatorNorm * 1.001;
    double peak = 0;
    for (int block = 0; block < 100; ++block) {
      const auto &out = f.render(480);
      ASSERT_TRUE(allFinite(out)) << pitch;
      peak = std::max(peak, peakAbs(out));
    }
    EXPECT_LE(peak, bound) << pitch;
    EXPECT_GT(peak, 0.01) << pitch; // the pulses still sound
  }
}

#if defined(__linux__)
  #if defined(__has_feature)
    #define VANTREL_CLANG_TSAN __has_feature(thread_sanitizer)
  #else
    #define VANTREL_CLANG_TSAN 0
  #endif
namespace {
// A figure of this process's /proc status in bytes ("VmHWM:" peak resident since the last
// `resetPeakResident`, "VmRSS:" resident now), or 0.
size_t residentBytes(const char *field)
{
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    size_t kib = 0;
    if (key == field && status >> kib) return kib * 1024;
  }
  return 0;
}
bool resetPeakResident() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }
} // namespace

// A new set-up gives back the old rings before it takes the new ones: the peak never holds
// both sets.
TEST(Engine, NewSetUpNeverHoldsTwoSetsOfRings)
{
  #if defined(__SANITIZE_THREAD__) || VANTREL_CLANG_TSAN
  GTEST_SKIP() << "the thread sanitizer's shadow memory multiplies the resident size";
  #endif
  auto engine = std::make_unique<SynthEngine>();
  engine->setup(24000.0);
  const size_t before = residentBytes("VmRSS:");
  if (!resetPeakResident() || before == 0 || residentBytes("VmHWM:") == 0)
    GTEST_SKIP() << "no peak resident figure here";
  engine->setup(48000.0);
  const size_t newRings = engine->getVoice().fdn.bufferBytes();
  ASSERT_GT(newRings, size_t(90) << 20);
  const size_t growth = residentBytes("VmHWM:") - before;
  // Both sets together would add the new rings in full; one at a time adds half of them.
  EXPECT_LT(growth, newRings * 3 / 4) << growth << " of " << newRings;
  EXPECT_GT(residentBytes("VmRSS:"), before); // the new rings are in memory, not just reserved
}
#endif
