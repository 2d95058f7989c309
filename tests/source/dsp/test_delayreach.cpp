// SPDX-License-Identifier: GPL-3.0-or-later
// The rings sized to what a patch can reach: no line's delay ever passes the reach, rings
// fitted to it play the same bits as 4 s rings, and a raise while a note sounds holds the
// lines inside their rings without allocating.
#include "tests/support/allocationcounter.hpp"
#include "common/dsp/random.hpp"
#include "enginefixture.hpp"
#include "source/dsp/delayreach.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace VantrelTest {
namespace {

using namespace Steinberg::Synth::ParameterID;

// The parameters the reach depends on, set to random normalized values; the others at their
// defaults. Some draws land on the edges, where the scales hold 0 or their bounds.
void randomPatch(GlobalParameter &param, SomeDSP::Pcg64 &rng)
{
  auto u = [&] {
    const float x = SomeDSP::uniformFloat(rng);
    return x < 0.1f ? 0.0 : (x > 0.9f ? 1.0 : double(x));
  };
  for (uint32_t id :
       {octave, semitone, milli, equalTemperament, pitchA4Hz, pitchBendRange, slideType,
        fdnOvertoneAdd, fdnOvertoneMul, fdnOvertoneOffset, fdnOvertoneModulo, fdnOvertoneRandomness,
        modEnvelopeToFdnPitch, modEnvelopeToFdnOvertoneAdd, modEnvelopeInterpolation,
        modEnvelopeTime, slideTimeSecond, resetAtNoteOn,
        // The filters move the lines' delays too: a highpass's lead lengthens them.
        fdnLowpassCutoffSemi, fdnLowpassQ, fdnLowpassKeyFollow, fdnHighpassCutoffSemi, fdnHighpassQ,
        fdnHighpassKeyFollow, modEnvelopeToFdnLowpassCutoff, modEnvelopeToFdnHighpassCutoff})
    param.value[id]->setFromNormalized(u());
  for (uint32_t k = 0; k < nWavetable; ++k)
    param.value[modEnvelopeWavetable0 + k]->setFromNormalized(u());
}

float longestDelay(const Voice &voice)
{
  const auto &t = voice.fdn.delayTarget, &d = voice.fdn.delayTime;
  return std::max(*std::max_element(t.begin(), t.end()), *std::max_element(d.begin(), d.end()));
}

// Notes over the whole range with up to a step of host tuning either way, bends, releases.
struct Player {
  SomeDSP::Pcg64 rng;
  int32_t id = 0;
  explicit Player(uint64_t seed) : rng(seed) {}
  void step(SynthEngine &engine, int64_t frame)
  {
    const float x = SomeDSP::uniformFloat(rng);
    if (x < 0.3f) {
      const int32_t pitch = int32_t(SomeDSP::uniformUInt(rng, 0u, 127u));
      const float cents = 200.0f * SomeDSP::uniformFloat(rng) - 100.0f;
      engine.pushNoteEvent(true, frame, ++id, pitch, cents, 1.0f);
    } else if (x < 0.4f) {
      engine.pushNoteEvent(false, frame, id, 0, 0.0f, 0.0f);
    } else if (x < 0.8f) {
      engine.param.value[pitchBend]->setFromNormalized(double(SomeDSP::uniformFloat(rng)));
    }
  }
};

TEST(DelayReach, NoLineEverPassesTheReach)
{
  // 4 s rings, so the clamp to the ring cannot hide a target past the reach.
  EngineFixture f(8000.0);
  const double ceiling = double(f.voice().fdn.ringLength() - 1);
  SomeDSP::Pcg64 rng(30);
  size_t below = 0;
  constexpr size_t patches = 60;
  for (size_t p = 0; p < patches; ++p) {
    randomPatch(f.engine->param, rng);
    f.engine->reset();
    const double reach = f.engine->delayReach();
    if (reach < ceiling) ++below;
    Player player(p);
    float longest = 0.0f;
    for (size_t block = 0; block < 200; ++block) {
      player.step(*f.engine, 0);
      for (size_t n = 0; n < 8; ++n) {
        f.render(1);
        longest = std::max(longest, longestDelay(f.voice()));
      }
    }
    ASSERT_LE(double(longest), reach) << "patch " << p;
  }
  // Most random patches reach far less than 4 s: the bound is not the ceiling in disguise.
  EXPECT_GE(below, patches / 3);
}

size_t fittedLength(const SynthEngine &engine)
{
  return FeedbackDelayNetwork::ringLengthFor(engine.getUpRate(), Voice::maxDelaySecond,
                                             engine.delayReach());
}

// Renders blocks, as a host at rest would, until the grower's ring is in (at most 10 s).
bool renderUntilFitted(EngineFixture &f)
{
  for (int i = 0; i < 2000; ++i) {
    f.render(16);
    if (f.voice().fdn.ringLength() == fittedLength(*f.engine)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Engines on the same patch and notes: one with 4 s rings, one with rings fitted on the main
// thread, one whose grower fits them while it rests.
struct Trio {
  EngineFixture full{48000.0}, fitted{48000.0}, grown{48000.0};
  RingGrower grower;
  Trio()
  {
    fitted.engine->setRingSizing(SynthEngine::RingSizing::patchReach);
    fitted.engine->setup(48000.0);
    grown.engine->setRingSizing(SynthEngine::RingSizing::patchReach);
    grown.engine->attachRingGrower(&grower);
    grown.engine->setup(48000.0);
  }
  void set(GlobalParameter &from)
  {
    for (auto *e : {full.engine.get(), fitted.engine.get(), grown.engine.get()}) {
      for (size_t i = 0; i < e->param.value.size(); ++i)
        e->param.value[i]->setFromNormalized(from.value[i]->getNormalized());
    }
    full.engine->reset();
    ASSERT_NO_THROW(fitted.engine->fitRings());
    fitted.engine->reset();
    grown.engine->reset();
    ASSERT_TRUE(renderUntilFitted(grown));
    grown.engine->reset(); // the same state as the others, whatever the blocks at rest did
  }
};

TEST(DelayReach, FittedRingsPlayTheSameBits)
{
  Trio trio;
  // The default patch: a few MB instead of 4 s at 96 kHz internal.
  EXPECT_LE(trio.fitted.voice().fdn.bufferBytes(), size_t(8) << 20);
  EXPECT_GT(trio.full.voice().fdn.bufferBytes(), size_t(64) << 20);

  SomeDSP::Pcg64 rng(7);
  GlobalParameter patch;
  for (size_t p = 0; p < 12; ++p) {
    if (p > 0) randomPatch(patch, rng);
    trio.set(patch);
    Player a(p), b(p), c(p);
    for (size_t block = 0; block < 40; ++block) {
      a.step(*trio.full.engine, 3);
      b.step(*trio.fitted.engine, 3);
      c.step(*trio.grown.engine, 3);
      const auto x = trio.full.render(64);
      const auto &y = trio.fitted.render(64);
      const auto &z = trio.grown.render(64);
      ASSERT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0)
        << "patch " << p << ", block " << block;
      ASSERT_EQ(std::memcmp(x.data(), z.data(), x.size() * sizeof(float)), 0)
        << "patch " << p << ", block " << block;
    }
  }
}

TEST(DelayReach, RaisingTheReachWhileSoundingHoldsTheLinesInTheirRings)
{
  EngineFixture f(48000.0);
  f.engine->setRingSizing(SynthEngine::RingSizing::patchReach);
  f.engine->setup(48000.0);
  const size_t ring = f.voice().fdn.ringLength();
  f.noteOn(1, 60);
  f.render(256);

  SomeDSP::Pcg64 rng(11);
  Player player(5);
  AllocationCounter counter;
  counter.start();
  for (size_t block = 0; block < 400; ++block) {
    // Automation raising and lowering the reach: bend range, octave, overtone offset and
    // randomness, the envelope's pitch dip.
    const uint32_t ids[] = {pitchBendRange,        octave,
                            fdnOvertoneOffset,     fdnOvertoneRandomness,
                            modEnvelopeToFdnPitch, fdnOvertoneMul};
    f.engine->param.value[ids[block % 6]]->setFromNormalized(double(SomeDSP::uniformFloat(rng)));
    player.step(*f.engine, 7);
    const auto &out = f.render(32);
    ASSERT_TRUE(allFinite(out)) << block;
    ASSERT_LE(double(longestDelay(f.voice())), double(ring - 1)) << block;
    ASSERT_EQ(f.voice().fdn.ringLength(), ring); // nothing grows on the audio thread
  }
  counter.stop();
  EXPECT_EQ(counter.count(), 0u);
  // No note lost: the last note still owns the voice and sounds, or its release does.
  EXPECT_NE(f.voice().state, Voice::resting);

  // The main thread then fits the rings to the patch in force, and they hold its reach.
  f.engine->param.value[pitchBendRange]->setFromFloat(120.0);
  EXPECT_TRUE(f.engine->fitRings());
  EXPECT_GT(f.voice().fdn.ringLength(), ring);
  EXPECT_GE(double(f.voice().fdn.ringLength()), f.engine->delayReach() + 1.0);
  EXPECT_FALSE(f.engine->fitRings()); // already fitted
  for (uint32_t id : {pitchBendRange, octave, fdnOvertoneOffset, fdnOvertoneRandomness,
                      modEnvelopeToFdnPitch, fdnOvertoneMul})
    f.engine->param.value[id]->setFromNormalized(f.engine->param.value[id]->getDefaultNormalized());
  EXPECT_TRUE(f.engine->fitRings());
  EXPECT_EQ(f.voice().fdn.ringLength(), ring);
}

TEST(DelayReach, AGrowerSwapsTheRingInOnceTheVoiceRests)
{
  EngineFixture f(48000.0);
  RingGrower grower;
  f.engine->setRingSizing(SynthEngine::RingSizing::patchReach);
  f.engine->attachRingGrower(&grower);
  f.engine->setup(48000.0);
  const size_t ring = f.voice().fdn.ringLength();
  f.set(gateReleaseSecond, 0.01);
  f.render(64); // the fixture's buffers

  AllocationCounter counter;
  counter.start();
  f.noteOn(1, 0);
  f.render(64);
  // A bend a whole octave down, deeper than the ring: held to the ring while the note sounds.
  f.set(pitchBendRange, 12.0);
  f.set(pitchBend, -1.0);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(allFinite(f.render(64)));
    ASSERT_EQ(f.voice().fdn.ringLength(), ring);
    ASSERT_LE(double(longestDelay(f.voice())), double(ring - 1));
    if (i == 100) std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the ring is ready
  }
  EXPECT_EQ(f.voice().state, Voice::playing); // no note lost
  f.noteOff(1);
  ASSERT_TRUE(renderUntilFitted(f));
  const size_t grown = f.voice().fdn.ringLength();
  EXPECT_GT(grown, ring);
  // The next note takes delays past the old ring.
  f.noteOn(2, 0);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(allFinite(f.render(64)));
  EXPECT_GT(double(longestDelay(f.voice())), double(ring));
  EXPECT_LE(double(longestDelay(f.voice())), f.engine->delayReach());

  // Back to the default bend range: the ring shrinks only once the voice rests.
  f.set(pitchBendRange, 2.0);
  for (int i = 0; i < 20; ++i) {
    f.render(64);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(f.voice().fdn.ringLength(), grown);
  f.noteOff(2);
  ASSERT_TRUE(renderUntilFitted(f));
  EXPECT_EQ(f.voice().fdn.ringLength(), ring);
  counter.stop();
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_GE(grower.ringsMade(), 2u);
}

TEST(DelayReach, ManyInstancesHoldTheirFittedRingsEach)
{
  // A 16-piece kit at 96 kHz: each instance's memory is what its rings reach, not 4 s.
  std::vector<std::unique_ptr<SynthEngine>> kit;
  size_t total = 0;
  for (int i = 0; i < 16; ++i) {
    kit.push_back(std::make_unique<SynthEngine>());
    setRaw(kit.back()->param, octave, 12.0 + double(i % 3)); // a few tunings
    kit.back()->setRingSizing(SynthEngine::RingSizing::patchReach);
    kit.back()->setup(96000.0);
    total += kit.back()->memoryBytes();
  }
  SynthEngine full;
  full.setup(96000.0);
  EXPECT_LE(total, 16 * (size_t(32) << 20));
  EXPECT_LT(total, 16 * full.memoryBytes() / 8);
}

} // namespace
} // namespace VantrelTest
