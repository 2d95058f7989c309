// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time rules of the processor, seen through the module: no allocation in process whatever
// the block brings, the caller's floating-point mode untouched, and state loads on the main
// thread racing safely with processing on the audio thread.
#include "hostfixture.hpp"

#include "common/dsp/denormal.hpp"
#include "tests/support/allocationcounter.hpp"

#include <atomic>
#include <random>
#include <thread>

namespace VantrelTest {
namespace {

// The module's allocations reach the counter: on Windows the DLL has its own runtime, whose
// operator new and malloc are watched through the DLL's C runtime imports.
class RealtimeTest : public HostTest {
protected:
  void SetUp() override
  {
    HostTest::SetUp();
    ASSERT_TRUE(module);
    ASSERT_TRUE(AllocationCounter::watchModule(module->nativeHandle()));
  }
};

TEST_F(RealtimeTest, TheCounterSeesThePluginsAllocations)
{
  // Otherwise a zero count below would prove nothing.
  ASSERT_TRUE(AllocationCounter::isCountingOperatorNew());
  AllocationCounter counter;
  counter.start();
  auto other = createInstance(*module);
  counter.stop();
  EXPECT_GT(counter.count(), 100u);
}

TEST_F(RealtimeTest, ProcessNeverAllocates)
{
  start(48000.0, 512);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> pitch(24, 108);
  std::uniform_int_distribution<int32> offset(0, 511);
  std::vector<char> blob;

  AllocationCounter counter;
  uint64_t inProcess = 0;
  for (int block = 0; block < 120; ++block) {
    // Prepared outside the count: the host's own work.
    if (block % 3 == 0) {
      for (int n = 0; n < 8; ++n) {
        instance->noteOn(offset(random), int16(pitch(random)), float(unit(random)),
                         n % 2 ? -1 : block * 8 + n);
        instance->noteOff(offset(random), int16(pitch(random)), n % 2 ? -1 : block * 8 + n - 3);
      }
    }
    if (block % 5 == 0) {
      for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); id += 1 + block % 7)
        instance->queueParameter(id, unit(random), offset(random));
      instance->queueParameter(0, 0.0); // keep the bypass off so the engine renders
    }
    if (block % 20 == 10) {
      ASSERT_TRUE(instance->getState(blob));
      for (uint32_t id = 1; id < 40; ++id)
        if (!isIntegerEntry(id)) setBlobValue(blob, id, unit(random));
      ASSERT_EQ(instance->setState(blob, false), kResultOk);
    }
    if (block == 60) {
      // Re-activation allocates on the main thread; the blocks after it still must not.
      ASSERT_EQ(instance->stop(), kResultOk);
      ASSERT_EQ(instance->start(44100.0, 512), kResultOk);
    }

    counter.start();
    const tresult result = instance->process(block % 4 == 0 ? 512 : 1 + block);
    counter.stop();
    ASSERT_EQ(result, kResultOk);
    inProcess += counter.count();
  }
  EXPECT_EQ(inProcess, 0u);
}

TEST_F(RealtimeTest, ProcessLeavesTheCallersFloatingPointModeAlone)
{
  start(48000.0, 256);
  instance->noteOn(0, 60, 1.0f);
  const uint64_t before = SomeDSP::ScopedNoDenormals::currentMode();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(instance->process(256), kResultOk);
  EXPECT_EQ(SomeDSP::ScopedNoDenormals::currentMode(), before);
}

// Under the thread sanitizer this is the race check; in every build it checks that the loads
// land whole: after the audio thread stops, the store holds exactly the last blob loaded.
TEST_F(RealtimeTest, StateLoadsRaceSafelyWithProcessing)
{
  start(48000.0, 128);
  std::atomic<bool> running{true};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    int n = 0;
    while (running.load(std::memory_order_acquire)) {
      if (n % 16 == 0) instance->noteOn(0, int16(40 + n % 50), 0.9f);
      if (instance->process(128) != kResultOk) break;
      ++n;
      blocks.store(n, std::memory_order_release);
    }
  });

  std::mt19937 random(9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<char> blob = stateOf(*instance);
  std::vector<char> last;
  for (int round = 0; round < 60; ++round) {
    for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
      if (id == 0) setBlobValue(blob, id, 0.0);
      else if (isIntegerEntry(id)) setBlobValue(blob, id, double(round % 2));
      else setBlobValue(blob, id, unit(random));
    }
    ASSERT_EQ(instance->setState(blob, false), kResultOk);
    std::vector<char> readBack;
    ASSERT_TRUE(instance->getState(readBack));
    last = blob;
  }
  while (blocks.load(std::memory_order_acquire) < 20) std::this_thread::yield();
  running.store(false, std::memory_order_release);
  audio.join();

  const auto now = stateOf(*instance);
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id)
    EXPECT_NEAR(blobValue(now, id), blobValue(last, id), 1e-9) << id;
  EXPECT_GE(blocks.load(), 20);
}

} // namespace
} // namespace VantrelTest
