// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dsp/denormal.hpp"
#include "enginefixture.hpp"
#include "tests/support/allocationcounter.hpp"

#include <gtest/gtest.h>

#include <cmath>

#if defined(SOMEDSP_DENORMAL_X86)
  #include <xmmintrin.h>
#endif

using namespace Steinberg::Synth;
using namespace VantrelTest;
namespace PID = Steinberg::Synth::ParameterID;

TEST(RealTime, NothingAllocatesOnTheAudioPath)
{
  ASSERT_TRUE(AllocationCounter::isCountingOperatorNew());
  AllocationCounter probe;
  probe.start();
  int *volatile allocated = new int(3); // volatile: the pair may not be elided
  delete allocated;
  probe.stop();
  ASSERT_EQ(probe.count(), 1u); // the counter does see allocations

  EngineFixture f(8000.0);
  std::vector<float> l(256), r(256);
  AllocationCounter counter;
  counter.start();
  for (int block = 0; block < 60; ++block) {
    auto &param = f.engine->param;
    param.value[PID::resetAtNoteOn]->setFromNormalized(block % 3 == 0 ? 1.0 : 0.0);
    param.value[PID::fdnSeed]->setFromNormalized(block / 60.0);
    param.value[PID::modEnvelopeWavetable0 + size_t(block)]->setFromNormalized(0.3);
    param.value[PID::oscBounce]->setFromNormalized((block % 5) / 4.0);
    param.value[PID::slideType]->setFromNormalized((block % 3) / 2.0);
    param.value[PID::fdnEnable]->setFromNormalized(block % 7 == 6 ? 0.0 : 1.0);
    f.engine->setParameters();
    if (block % 4 == 0) f.engine->pushNoteEvent(true, 10, block, 48 + block % 24, 0.0f, 0.8f);
    if (block % 4 == 1) f.engine->pushNoteEvent(true, 300, block, 60, 0.0f, 0.5f); // past the end
    if (block % 4 == 2) f.engine->pushNoteEvent(false, 100, block - 2, 0, 0.0f, 0.0f);
    if (block % 8 == 3) f.engine->pushNoteEvent(false, -4, block - 2, 0, 0.0f, 0.0f);
    f.engine->process(block % 10 == 9 ? 0 : 256, l.data(), r.data());
  }
  counter.stop();
  EXPECT_EQ(counter.count(), 0u);
  if (!AllocationCounter::isCountingMalloc())
    std::printf("note: malloc is not wrapped in this build; operator new is counted\n");
}

TEST(RealTime, ProcessFlushesDenormalsAndRestoresTheCallersMode)
{
  if (!SomeDSP::ScopedNoDenormals::isSupported()) GTEST_SKIP() << "no flush-to-zero control here";
  const uint64_t before = SomeDSP::ScopedNoDenormals::currentMode();
  ASSERT_FALSE(SomeDSP::ScopedNoDenormals::isFlushing());

  {
    SomeDSP::ScopedNoDenormals guard;
    EXPECT_TRUE(SomeDSP::ScopedNoDenormals::isFlushing());
    volatile float tiny = 1e-30f;
    EXPECT_EQ(tiny * 1e-10f, 0.0f);
  }
  EXPECT_EQ(SomeDSP::ScopedNoDenormals::currentMode(), before);

  // A subnormal output gain is read as 0 inside process: every sample is exactly 0.
  EngineFixture f(8000.0);
  f.set(PID::gain, 1e-40);
  ASSERT_EQ(std::fpclassify(f.engine->param.value[PID::gain]->getFloat()), FP_SUBNORMAL);
  f.engine->reset();
  f.noteOn(1, 69);
  EXPECT_EQ(peakAbs(f.render(256)), 0.0);
  EXPECT_EQ(SomeDSP::ScopedNoDenormals::currentMode(), before);

  // A fast geometric decay never passes through subnormal numbers.
  EngineFixture g(8000.0);
  g.set(PID::oscDecay, 0.0001);
  g.set(PID::fdnFeedback, 1.0);
  g.noteOn(1, 69);
  size_t zeroReached = 0;
  for (int n = 0; n < 600; ++n) {
    g.render(1);
    const float d = g.voice().excitation.decay1;
    ASSERT_NE(std::fpclassify(d), FP_SUBNORMAL) << n;
    zeroReached += d == 0.0f;
  }
  EXPECT_GT(zeroReached, 0u);
  EXPECT_EQ(SomeDSP::ScopedNoDenormals::currentMode(), before);
}

#if defined(SOMEDSP_DENORMAL_X86)
TEST(RealTime, CallerThatAlreadyFlushesKeepsItsMode)
{
  const unsigned original = _mm_getcsr();
  _mm_setcsr(original | 0x8040u | 0x6000u); // flushing, rounding toward zero
  const unsigned callers = _mm_getcsr();
  {
    EngineFixture f(8000.0);
    f.noteOn(1, 69);
    f.render(64);
    EXPECT_EQ(_mm_getcsr(), callers);
  }
  _mm_setcsr(original);
}
#endif

// Beyond the fixed capacities nothing allocates and no note-off is lost.
TEST(RealTime, FullNoteQueueAndHeldListKeepEveryNoteOff)
{
  constexpr size_t queue = SynthEngine::noteEventCapacity;
  constexpr size_t held = SynthEngine::heldNoteCapacity;
  AllocationCounter counter;

  {
    // A queue full of note-ons: a note-off takes the newest one's place; more note-ons drop.
    EngineFixture f;
    f.noteOn(1, 60);
    f.render(4);
    counter.start();
    for (size_t i = 0; i < queue; ++i) f.noteOn(int32_t(100 + i), 61, 1);
    f.noteOn(99999, 62, 1); // dropped
    f.noteOff(1, 2);
    f.noteOff(int32_t(100 + queue - 2), 3);
    EXPECT_EQ(f.engine->getNoteEvents().size(), queue);
    f.render(4);
    counter.stop();
    const auto &notes = f.engine->getHeldNotes();
    EXPECT_EQ(counter.count(), 0u);
    // Note 1 is released; the two newest note-ons gave their places to the note-offs.
    EXPECT_EQ(notes.size(), queue - 2);
    for (const auto &n : notes) {
      ASSERT_NE(n.id, 1);
      ASSERT_NE(n.id, 99999);
    }
    EXPECT_EQ(f.voice().noteId, int32_t(100 + queue - 3));
    EXPECT_EQ(f.voice().state, Voice::playing);
  }
  {
    // A queue full of note-offs: one more releases every note at the end of the block.
    EngineFixture f;
    f.noteOn(1, 60);
    f.noteOn(2, 64);
    f.render(4);
    counter.start();
    for (size_t i = 0; i < queue; ++i) f.noteOff(int32_t(1000 + i), 1);
    f.noteOff(2, 2);
    f.render(4);
    counter.stop();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(f.engine->getHeldNotes().empty());
    EXPECT_NE(f.voice().state, Voice::playing);
    f.render(64);
    EXPECT_TRUE(f.engine->getNoteEvents().empty());
  }
  {
    // A full held-note list forgets its oldest note; the rest still hand the voice back.
    EngineFixture f;
    f.render(2);
    counter.start();
    for (size_t i = 0; i <= held; i += 256) {
      for (size_t k = i; k < std::min(i + 256, held + 1); ++k)
        f.noteOn(int32_t(k), 60 + int32_t(k % 12));
      f.render(2);
    }
    const size_t heldWhenFull = f.engine->getHeldNotes().size();
    const int32_t oldest = f.engine->getHeldNotes().front().id;
    f.noteOff(0);             // finds nothing
    f.noteOff(int32_t(held)); // the newest: the voice goes back to the one before
    f.render(2);
    counter.stop();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(heldWhenFull, held);
    EXPECT_EQ(oldest, 1); // note 0 is forgotten
    EXPECT_EQ(f.engine->getHeldNotes().size(), held - 1);
    EXPECT_EQ(f.voice().noteId, int32_t(held - 1));
    EXPECT_EQ(f.voice().state, Voice::playing);
  }
}
