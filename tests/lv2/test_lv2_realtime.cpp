// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time rules of the LV2 face, seen through lilv: no allocation in run whatever the ports
// and the MIDI bring (restores between blocks included), and the caller's floating-point mode
// untouched.
#include "lv2fixture.hpp"

#include "common/dsp/denormal.hpp"
#include "source/lv2/portvalue.hpp"
#include "tests/support/allocationcounter.hpp"

#include <limits>
#include <random>

namespace VantrelTest {
namespace {

namespace PortValue = Steinberg::Synth::PortValue;

TEST(Lv2Realtime, RunNeverAllocates)
{
  ASSERT_TRUE(AllocationCounter::isCountingOperatorNew());
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, 48000.0, 512);
  ASSERT_TRUE(lv2);
  {
    // The counter sees the plug-in's allocations at all.
    AllocationCounter counter;
    counter.start();
    auto other = createLv2(*world, 48000.0, 64);
    counter.stop();
    ASSERT_GT(counter.count(), 100u);
  }

  std::mt19937 random(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto byte = [&] { return uint8_t(random() % 128); };
  const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -1e30f, 1e30f};
  const std::string saved = lv2->saveState();
  AllocationCounter counter;
  uint64_t inRun = 0;
  for (int block = 0; block < 160; ++block) {
    // Prepared outside the count: the host's own work.
    if (block % 4 == 0) {
      for (uint32_t id = 1; id < Lv2::controlPortCount; id += 1 + block % 11) {
        const bool wild = random() % 8 == 0;
        lv2->setControl(id, wild ? hostile[random() % 4]
                                 : float(PortValue::ofNormalized(id, unit(random))));
      }
      lv2->setControl(0, 0.0f); // keep the bypass off so the engine renders
    }
    // Now and then more than the engine's queue holds; in time order, as a sequence is.
    const int events = block % 10 == 5 ? 2500 : 12;
    for (int e = 0; e < events; ++e) {
      const uint32_t frame = uint32_t(e * 512 / events);
      switch (random() % 6) {
        case 0: midi(*lv2, frame, {0x90, byte(), uint8_t(1 + byte() % 127)}); break;
        case 1: midi(*lv2, frame, {0x80, byte(), 0}); break;
        case 2: midi(*lv2, frame, {0xb0, uint8_t(random() % 2 ? 7 : 11), byte()}); break;
        case 3: midi(*lv2, frame, {0xe0, byte(), byte()}); break;
        case 4: midi(*lv2, frame, {0xb0, 123, 0}); break;
        default: midi(*lv2, frame, {0x90, byte(), 0}); break;
      }
    }
    if (block % 40 == 20) {
      ASSERT_TRUE(lv2->restoreState(saved));
    }
    if (block == 80) {
      lv2->deactivate();
      lv2->activate();
    }

    const uint32_t frames = block % 7 == 3 ? 0 : block % 3 == 0 ? 512 : uint32_t(1 + block);
    counter.start();
    lv2->run(frames);
    counter.stop();
    inRun += counter.count();
  }
  EXPECT_EQ(inRun, 0u);
}

TEST(Lv2Realtime, RunLeavesTheCallersFloatingPointModeAlone)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, 48000.0, 256);
  ASSERT_TRUE(lv2);
  midi(*lv2, 0, {0x90, 60, 127});
  const uint64_t before = SomeDSP::ScopedNoDenormals::currentMode();
  for (int i = 0; i < 4; ++i) lv2->run(256);
  EXPECT_EQ(SomeDSP::ScopedNoDenormals::currentMode(), before);
}

} // namespace
} // namespace VantrelTest
