// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time rules of the LV2 face, seen through lilv: no allocation in run whatever the ports
// and the MIDI bring (restores between blocks, and what they tell the panel, included), the
// caller's floating-point mode
// untouched, and restores on another thread while blocks run (as Ardour restores) race safely.
#include "lv2fixture.hpp"

#include "common/dsp/denormal.hpp"
#include "source/lv2/portvalue.hpp"
#include "tests/support/allocationcounter.hpp"

#include <atomic>
#include <limits>
#include <random>
#include <thread>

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
  int told = 0; // blocks that told the panel something on the notify port
  for (int block = 0; block < 160; ++block) {
    // Prepared outside the count: the host's own work.
    if (block % 4 == 0) {
      for (uint32_t id = 1; id < Lv2::controlPortCount; id += 1 + block % 11) {
        const bool wild = random() % 8 == 0;
        lv2->setControl(
          id, wild ? hostile[random() % 4] : float(PortValue::ofNormalized(id, unit(random))));
      }
      lv2->setControl(0, 0.0f); // keep the bypass off so the engine renders
    }
    // Now and then more than the engine's queue holds; in time order as a sequence is, or now
    // and then against it, as the plug-in puts it in order then.
    const int events = block % 20 == 5 ? 2100 : 12;
    const bool backwards = block % 5 == 2;
    for (int e = 0; e < events; ++e) {
      const uint32_t frame = uint32_t((backwards ? events - 1 - e : e) * 512 / events);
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

    // Blocks of 0 frames, and blocks with an output or both left unconnected.
    const uint32_t frames = block % 7 == 3 ? 0 : block % 3 == 0 ? 512 : uint32_t(1 + block);
    const bool leftOff = block % 9 == 4, rightOff = block % 6 == 1;
    if (leftOff) lilv_instance_connect_port(lv2->raw(), Lv2::leftOutPort, nullptr);
    if (rightOff) lilv_instance_connect_port(lv2->raw(), Lv2::rightOutPort, nullptr);
    counter.start();
    lilv_instance_run(lv2->raw(), frames);
    counter.stop();
    inRun += counter.count();
    if (frames > 0)
      told += lv2->atomOutput(Lv2::notifyPort)->atom.size > sizeof(LV2_Atom_Sequence_Body);
    lv2->run(0); // the host clears the sequence and offers the notify port its room again
    lilv_instance_connect_port(lv2->raw(), Lv2::leftOutPort, const_cast<float *>(lv2->left()));
    lilv_instance_connect_port(lv2->raw(), Lv2::rightOutPort, const_cast<float *>(lv2->right()));
  }
  EXPECT_EQ(inRun, 0u);
  EXPECT_GE(told, 30) << "the blocks hardly told the panel anything";

  // More note messages out of order than the plug-in puts in order at once, in a sequence
  // larger than the host's.
  SequenceBytes storm(*world);
  for (int e = 0; e < 9000; ++e)
    storm.midi(int64_t((9000 - e) % 700) - 100,
               e % 3 == 0 ? std::vector<uint8_t>{0xb0, 123, 0}
                          : std::vector<uint8_t>{uint8_t(e % 3 == 1 ? 0x90 : 0x80), byte(), 100});
  lilv_instance_connect_port(lv2->raw(), Lv2::midiInPort,
                             const_cast<uint8_t *>(storm.data().data()));
  for (uint32_t frames : {512u, 0u}) {
    counter.start();
    lilv_instance_run(lv2->raw(), frames);
    counter.stop();
    EXPECT_EQ(counter.count(), 0u) << frames << " frames";
  }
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

// Under the thread sanitizer this is the race check. In every build: once the blocks stop, the
// plug-in holds what its ports show, whatever the restores brought meanwhile.
TEST(Lv2Realtime, RestoresRaceSafelyWithBlocks)
{
  auto world = loadLv2World();
  ASSERT_TRUE(world);
  auto lv2 = createLv2(*world, 48000.0, 128);
  ASSERT_TRUE(lv2);
  lv2->run(128);
  std::atomic<bool> running{true};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    int n = 0;
    while (running.load(std::memory_order_acquire)) {
      if (n % 16 == 0) midi(*lv2, 0, {0x90, uint8_t(40 + n % 50), 110});
      lv2->run(128);
      blocks.store(++n, std::memory_order_release);
    }
  });
  std::mt19937 random(9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 60; ++round) {
    Steinberg::Synth::GlobalParameter store;
    for (uint32_t id = 1; id < Lv2::controlPortCount; ++id)
      store.value[id]->setFromNormalized(unit(random));
    StateBlob::Bytes blob;
    StateBlob::write(store, blob);
    ASSERT_TRUE(lv2->restoreProperty(Lv2::stateKeyUri, Lv2::stateTypeUri,
                                     std::vector<uint8_t>(blob.begin(), blob.end())));
  }
  while (blocks.load(std::memory_order_acquire) < 20) std::this_thread::yield();
  running.store(false, std::memory_order_release);
  audio.join();
  lv2->run(128);
  Steinberg::Synth::GlobalParameter held;
  const auto now = lv2Blob(*lv2);
  ASSERT_TRUE(StateBlob::read(reinterpret_cast<const uint8_t *>(now.data()), now.size(), held));
  for (uint32_t id = 0; id < Lv2::controlPortCount; ++id)
    ASSERT_TRUE(PortValue::holds(id, *held.value[id], lv2->control(id))) << id;
}

} // namespace
} // namespace VantrelTest
