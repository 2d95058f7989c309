// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dsp/denormal.hpp"
#include "enginefixture.hpp"
#include "tests/support/allocationcounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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
  if (AllocationCounter::isCountingMalloc()) {
    probe.start();
    void *volatile raw = std::malloc(24);
    std::free(raw);
    probe.stop();
    ASSERT_EQ(probe.count(), 1u);
  }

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
