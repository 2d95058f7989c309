// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time rules of the CLAP face: no allocation in process or in a flush on the audio thread,
// whatever the notes, parameters and raw MIDI a host sends; and the main thread's calls (a
// state, a parameter's text, a value) beside running blocks race safely.
#include "clapfixture.hpp"

#include "source/parametertable.hpp"
#include "tests/support/allocationcounter.hpp"

#include <atomic>
#include <limits>
#include <random>
#include <thread>

namespace VantrelTest {
namespace Clap {
namespace {

constexpr uint32_t parameterCount = uint32_t(Steinberg::Synth::parameterCount);

TEST(ClapPluginRealtime, ProcessAndFlushNeverAllocate)
{
  ASSERT_TRUE(AllocationCounter::isCountingOperatorNew());
  // A DLL's own allocator calls are seen once its imports are pointed at the counter.
  ASSERT_TRUE(AllocationCounter::watchModule(module().handle));
  {
    // The counter sees the plug-in's allocations at all.
    AllocationCounter counter;
    counter.start();
    Host host;
    Instance other(host);
    ASSERT_TRUE(other.activate(48000.0, 64));
    counter.stop();
    ASSERT_GT(counter.count(), 100u);
  }

  Host host;
  Instance p(host);
  ASSERT_TRUE(p.activate(48000.0, 512));
  std::mt19937 random(43);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto byte = [&] { return uint8_t(random() % 128); };
  const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), -1e300, 1e300};
  const auto saved = p.save();
  AllocationCounter counter;
  uint64_t inProcess = 0;
  size_t reported = 0;
  p.in.events.reserve(4096);
  for (int block = 0; block < 160; ++block) {
    // Prepared outside the count: the host's own work. More events now and then than the
    // engine's queue holds.
    const int events = block % 20 == 5 ? 2100 : 16;
    for (int e = 0; e < events; ++e) {
      const auto frame = uint32_t(e * 512 / events);
      const auto key = int16_t(byte());
      const auto id = int32_t(random() % 4) - 1;
      switch (random() % 9) {
        case 0:
          p.in.events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, frame, key, unit(random), id));
          break;
        case 1: p.in.events.push_back(noteEvent(CLAP_EVENT_NOTE_OFF, frame, key, 0.0, id)); break;
        case 2:
          p.in.events.push_back(noteEvent(CLAP_EVENT_NOTE_OFF, frame, -1, 0.0, -1, -1));
          break;
        case 3: p.in.events.push_back(noteEvent(CLAP_EVENT_NOTE_CHOKE, frame, key, 0.0, id)); break;
        case 4: p.in.events.push_back(midiEvent(frame, 0x90, uint8_t(key), byte())); break;
        case 5:
          p.in.events.push_back(midiEvent(frame, 0xb0, uint8_t(random() % 2 ? 7 : 123), byte()));
          break;
        case 6: p.in.events.push_back(midiEvent(frame, 0xe0, byte(), byte())); break;
        default: {
          // Keep the bypass off so that the engine renders.
          const auto param = clap_id(1 + random() % (parameterCount - 1));
          const bool wild = random() % 8 == 0;
          p.in.events.push_back(
            paramEvent(param, wild ? hostile[random() % 4] : unit(random), frame));
        } break;
      }
    }
    if (block % 40 == 20) {
      InputStream in(saved);
      ASSERT_TRUE(p.state()->load(p.plugin, &in.stream));
    }
    p.out.events.clear();
    const uint32_t frames = block % 7 == 3 ? 0 : 512;
    counter.start();
    if (block % 10 == 9) p.params()->flush(p.plugin, &p.in.list, &p.out.list);
    p.process(frames);
    counter.stop();
    inProcess += counter.count();
    reported += p.out.events.size();
  }
  EXPECT_EQ(inProcess, 0u);
  EXPECT_GT(reported, 0u); // the wheel and the volume were told to the host
}

// A host's main thread saves, loads and reads values while the audio thread runs blocks with
// parameter events: each value is one atomic, a load is all or nothing (TSan watches).
TEST(ClapPluginRealtime, MainThreadCallsBesideRunningBlocks)
{
  Host host;
  Instance p(host);
  ASSERT_TRUE(p.activate(48000.0, 128));
  Instance other(host);
  const auto blob = other.save();
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    uint32_t n = 0;
    while (!stop.load()) {
      p.in.events.push_back(paramEvent(clap_id(1 + n % (parameterCount - 1)), (n % 13) / 12.0));
      if (n % 50 == 0) p.in.events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 60));
      p.out.events.clear();
      p.process(128);
      ++n;
    }
  });
  for (int i = 0; i < 200; ++i) {
    InputStream in(blob);
    EXPECT_TRUE(p.state()->load(p.plugin, &in.stream));
    EXPECT_EQ(p.save().size(), Steinberg::Synth::stateBlobBytes);
    char text[64];
    for (clap_id id = 0; id < parameterCount; id += 17) {
      double v = 0.0;
      EXPECT_TRUE(p.params()->get_value(p.plugin, id, &v));
      EXPECT_TRUE(p.params()->value_to_text(p.plugin, id, v, text, sizeof(text)));
    }
  }
  stop.store(true);
  audio.join();
}

} // namespace
} // namespace Clap
} // namespace VantrelTest
