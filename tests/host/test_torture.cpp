// SPDX-License-Identifier: GPL-3.0-or-later
// The built module under a hostile host: extreme and invalid parameter values, wild event
// streams, every block size, lifecycle calls between blocks, edge and refused sample rates,
// and state traffic on one thread while another processes. Oracles: no crash or sanitizer
// report, finite output, every stored value in range, refused input changes nothing.
#include "hostfixture.hpp"

#include "host/eventlist.hpp"
#include "host/processdata.hpp"

#include <atomic>
#include <limits>
#include <random>
#include <thread>

namespace VantrelTest {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double tortureRate = 8000.0; // the lowest rate keeps the 64 rings small

bool finiteBlock(const PluginInstance &instance, int32 n)
{
  for (int32 i = 0; i < n; ++i)
    if (!std::isfinite(instance.left()[i]) || instance.left()[i] != instance.right()[i])
      return false;
  return true;
}

class TortureTest : public HostTest {
protected:
  void SetUp() override
  {
    HostTest::SetUp();
    defaults = stateOf(*instance);
    // Every value at its top: the integer entries then hold their largest raw values.
    auto &c = instance->changes();
    for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) c.add(id, 1.0);
    start(tortureRate, 4096);
    ASSERT_EQ(instance->process(0), kResultOk);
    maxima = stateOf(*instance);
    ASSERT_EQ(instance->setState(defaults), kResultOk);
  }

  // Every entry of a processor state within its bounds.
  void expectInRange(const std::vector<char> &blob, const char *what)
  {
    ASSERT_EQ(blob.size(), blobSize) << what;
    for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
      const double v = blobValue(blob, id);
      if (isIntegerEntry(id)) ASSERT_LE(v, blobValue(maxima, id)) << what << " id " << id;
      else ASSERT_TRUE(v >= 0.0 && v <= 1.0) << what << " id " << id << " " << v;
    }
  }

  std::vector<char> defaults;
  std::vector<char> maxima;
};

// Each parameter alone at 0, 1, NaN, +inf, -inf and a random value, applied by the host while
// a note sounds, on both sides: the processor stores 0, 1, 0, 1, 0 and the value's own
// conversion; the controller likewise in normalized terms.
TEST_F(TortureTest, EveryParameterAloneAtItsExtremesAndInvalidValues)
{
  std::mt19937_64 random(449);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto *controller = instance->controller();
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
    if (id % 64 == 0) instance->noteOn(0, int16(40 + id % 50), 1.0f);
    Vst::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(int32(id), info), kResultOk);
    const double values[] = {0.0, 1.0, nan, inf, -inf, unit(random)};
    double stored[6] = {};
    for (size_t k = 0; k < std::size(values); ++k) {
      ASSERT_TRUE(instance->changes().add(id, values[k]));
      ASSERT_EQ(instance->process(8), kResultOk);
      ASSERT_TRUE(finiteBlock(*instance, 8)) << "id " << id << " value " << values[k];
      const auto blob = stateOf(*instance);
      expectInRange(blob, "alone");
      stored[k] = blobValue(blob, id);

      ASSERT_EQ(controller->setParamNormalized(id, values[k]), kResultOk);
      const double shown = controller->getParamNormalized(id);
      const double expected = values[k] > 1.0 ? 1.0 : values[k] >= 0.0 ? values[k] : 0.0;
      ASSERT_EQ(shown, expected) << "id " << id << " value " << values[k];
    }
    EXPECT_EQ(stored[2], stored[0]) << "NaN gives 0, id " << id;
    EXPECT_EQ(stored[3], stored[1]) << "+inf gives the top, id " << id;
    EXPECT_EQ(stored[4], stored[0]) << "-inf gives the bottom, id " << id;
    instance->changes().add(id, info.defaultNormalizedValue);
    controller->setParamNormalized(id, info.defaultNormalizedValue);
  }
}

// All parameters at once at each special value, and at random values, with notes.
TEST_F(TortureTest, AllParametersTogether)
{
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 16; ++round) {
    const double special[] = {0.0, 1.0, nan, inf, -inf};
    for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
      const double v = round < 5 ? special[round] : unit(random);
      ASSERT_TRUE(instance->changes().add(id, id == 0 ? 0.0 : v)); // not bypassed
    }
    instance->noteOn(0, int16(30 + 5 * round), 1.0f);
    instance->noteOn(100, int16(35 + 5 * round), 0.5f, 7);
    for (int block = 0; block < 4; ++block) {
      ASSERT_EQ(instance->process(256), kResultOk);
      ASSERT_TRUE(finiteBlock(*instance, 256)) << "round " << round << " block " << block;
    }
    expectInRange(stateOf(*instance), "together");
  }
}

// Random event streams: offsets outside the block, note id -1, absurd pitches, velocities and
// tunings, event types the instrument ignores, 2000 events in one block; block sizes from 0
// to 4096; activation and processing switched off and on between blocks.
TEST_F(TortureTest, RandomEventStreamsBlockSizesAndLifecycle)
{
  std::mt19937_64 random(2000);
  auto pick = [&](auto lo, auto hi) {
    return decltype(lo)(lo + decltype(lo)(random() % uint64_t(hi - lo + 1)));
  };
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const float finf = std::numeric_limits<float>::infinity();
  const float velocities[] = {0.0f, 1.0f, 0.5f, -1.0f, 2.0f, fnan, finf, -finf, 1e-30f};
  const float tunings[] = {0.0f, 50.0f, -1200.0f, 1e9f, fnan, finf, -finf};
  const int32 offsets[] = {0, -1, INT32_MIN, INT32_MAX, 4096, 5000};

  Vantrel::Host::EventList events(2048);
  std::vector<float> left(4096), right(4096);
  float *channels[2] = {left.data(), right.data()};
  Vst::AudioBusBuffers bus{};
  bus.numChannels = 2;
  bus.channelBuffers32 = channels;
  bool active = true;
  size_t rendered = 0;

  for (int block = 0; block < 48; ++block) {
    const int32 edgeSizes[] = {0, 1, 4095, 4096};
    // Sizes spread over every magnitude from 0 to 4096.
    const int32 frames = block < 4 ? edgeSizes[block] : pick(int32(0), int32(4096) >> pick(0, 12));
    const int count = block == 10 ? 2000 : pick(0, 24);
    events.clear();
    for (int e = 0; e < count; ++e) {
      Vst::Event ev{};
      const int kind = pick(0, 9);
      ev.type = kind < 5 ? Vst::Event::kNoteOnEvent
        : kind < 9       ? Vst::Event::kNoteOffEvent
                         : Vst::Event::kPolyPressureEvent;
      ev.sampleOffset = pick(0, 3) == 0 ? offsets[pick(size_t(0), std::size(offsets) - 1)]
                                        : pick(int32(0), std::max(frames - 1, int32(0)));
      const int16 pitch = pick(0, 7) == 0 ? int16(pick(-32768, 32767)) : int16(pick(20, 100));
      const int32 noteId = pick(0, 2) == 0 ? -1 : pick(int32(-5), int32(40));
      if (ev.type == Vst::Event::kNoteOnEvent) {
        ev.noteOn.pitch = pitch;
        ev.noteOn.noteId = noteId;
        ev.noteOn.velocity = velocities[pick(size_t(0), std::size(velocities) - 1)];
        ev.noteOn.tuning = tunings[pick(size_t(0), std::size(tunings) - 1)];
      } else if (ev.type == Vst::Event::kNoteOffEvent) {
        ev.noteOff.pitch = pitch;
        ev.noteOff.noteId = noteId;
        ev.noteOff.velocity = velocities[pick(size_t(0), std::size(velocities) - 1)];
      } else {
        ev.polyPressure.pitch = pitch;
        ev.polyPressure.pressure = 1.0f;
      }
      ASSERT_EQ(events.addEvent(ev), kResultOk);
    }

    auto data = Vantrel::Host::outputBlock(frames, bus);
    data.inputEvents = &events;
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    ASSERT_EQ(instance->processRaw(data), kResultOk) << "block " << block;
    for (int32 i = 0; i < frames; ++i) {
      ASSERT_TRUE(std::isfinite(left[size_t(i)])) << "block " << block << " frame " << i;
      ASSERT_EQ(left[size_t(i)], right[size_t(i)]);
    }
    rendered += size_t(frames);

    // Between blocks, what hosts do on transport changes and suspends.
    switch (pick(0, 15)) {
      case 0: instance->processor()->setProcessing(false); break;
      case 1: instance->processor()->setProcessing(true); break;
      case 2:
        active = !active;
        ASSERT_EQ(instance->component()->setActive(active), kResultOk);
        break;
      default: break;
    }
  }
  EXPECT_GT(rendered, size_t(8192));
  expectInRange(stateOf(*instance), "events");
}

// Every supported rate plays; refused rates leave the previous set-up playing.
TEST_F(TortureTest, RatesFromTheMinimumUpAndRefusedOnes)
{
  for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0}) {
    ASSERT_EQ(instance->start(rate, 512), kResultOk) << rate;
    instance->noteOn(0, 60, 1.0f);
    const auto s = renderBlocks(*instance, 4, 512);
    EXPECT_TRUE(s.finite) << rate;
    EXPECT_GT(s.peak, 0.0) << rate;
  }
  ASSERT_EQ(instance->start(22050.0, 256), kResultOk);
  for (double rate : {0.0, 1e-300, 1e-40, 7999.0, 384001.0, 1e12, nan, inf, -inf, -44100.0}) {
    Vst::ProcessSetup bad{Vst::kRealtime, Vst::kSample32, 256, rate};
    EXPECT_EQ(instance->processor()->setupProcessing(bad), kResultFalse) << rate;
  }
  // A new activation still uses the last accepted set-up.
  ASSERT_EQ(instance->component()->setActive(false), kResultOk);
  ASSERT_EQ(instance->component()->setActive(true), kResultOk);
  instance->noteOn(0, 60, 1.0f);
  const auto s = renderBlocks(*instance, 2, 256);
  EXPECT_TRUE(s.finite);
  EXPECT_GT(s.peak, 0.0);
}

// One thread processes (notes and parameter changes), another loads and saves states, some of
// them refused, and moves the controller. The sanitizer builds watch for races and misuse.
TEST_F(TortureTest, StateTrafficWhileProcessing)
{
  instance->noteOn(0, 60, 1.0f);
  ASSERT_EQ(instance->process(64), kResultOk);
  std::atomic<bool> done{false};
  std::atomic<int> badBlocks{0};
  std::thread audio([&] {
    std::mt19937 random(1);
    for (int block = 0; !done.load() || block < 50; ++block) {
      if (block % 16 == 0) instance->noteOn(0, int16(40 + random() % 40), 1.0f);
      instance->changes().add(uint32_t(random() % uint32_t(parameterCount)),
                              double(random() % 1001) / 1000.0);
      if (instance->process(64) != kResultOk || !finiteBlock(*instance, 64)) ++badBlocks;
      if (block > 100000) break;
    }
  });

  std::mt19937 random(2);
  auto full = defaults;
  for (int round = 0; round < 400; ++round) {
    auto blob = full;
    for (uint32_t id = 1; id < uint32_t(parameterCount); id += 1 + random() % 9)
      setBlobValue(blob, id,
                   isIntegerEntry(id) ? double(random() % 3) : double(random() % 1001) / 1000.0);
    if (round % 3 == 0) blob.resize(random() % blobSize); // refused: too short
    const tresult result = instance->setState(blob, false);
    EXPECT_EQ(result, blob.size() == blobSize ? kResultOk : kResultFalse);
    std::vector<char> saved;
    ASSERT_TRUE(instance->getState(saved));
    ASSERT_EQ(saved.size(), blobSize);
    expectInRange(saved, "saved while processing");
    instance->controller()->setParamNormalized(random() % uint32_t(parameterCount),
                                               round % 7 == 0 ? nan : double(random() % 11) / 10.0);
  }
  done = true;
  audio.join();
  EXPECT_EQ(badBlocks.load(), 0);
}

} // namespace
} // namespace VantrelTest
