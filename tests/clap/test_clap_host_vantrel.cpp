// SPDX-License-Identifier: GPL-3.0-or-later
// Vantrel.clap through the project's CLAP host, beside the VST 3 module through the VST 3 host,
// in one program that runs on Linux and, cross-built, under wine on the Windows files:
// automation (parameter values at frames inside blocks, continuous and stepped) and notes play
// the same samples bit for bit on both faces; the render matches the stored excerpt of the
// Linux render, as the engine's golden phrase does; and the host sees no call on a wrong thread
// from the plug-in through parameters, flushes, states and blocks, and nothing on the audio
// thread allocates: neither the host's side nor the plug-in.
#include "claphost/claphost.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "source/parametertable.hpp"
#include "tests/support/allocationcounter.hpp"
#include "tests/support/blocklevels.hpp"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifndef VANTREL_CLAP_FILE
  #error "VANTREL_CLAP_FILE must name the built Vantrel.clap"
#endif
#ifndef VANTREL_PLUGIN_PATH
  #error "VANTREL_PLUGIN_PATH must name the built Vantrel.vst3"
#endif

namespace VantrelTest {
namespace {

using namespace Vantrel;
namespace Synth = Steinberg::Synth;

constexpr const char *vantrelId = "example.mirelo.vantrel";
constexpr double rate = 48000.0;
// Offsets in the tables below must stay under this size; 255, the highest one used, is a block's
// last frame. With blockCount it gives 120 * 256 = 30720 frames per render. The stored excerpt has
// one entry per block, so a change of rate, size or count needs a newly written excerpt.
constexpr uint32_t blockSize = 256;
constexpr uint32_t blockCount = 120;
constexpr uint32_t sampleInBlock = 123;

// A parameter value at a frame: the normalized value for a continuous parameter, the step for
// a stepped one (the VST 3 face gets step / step count).
struct Point {
  uint32_t block;
  uint32_t offset;
  const char *parameter;
  double value;
};
// Both renders scan the whole table once per block and queue the matching rows in table order, so
// rows of one block are kept in ascending offset. The gain rows at 40/250, 41/0 and 41/1 place
// changes on both sides of a block boundary. Any edit here changes the sound and with it the
// stored excerpt.
const Point automation[] = {
  {0, 0, "tremoloMix", 0.3},
  {0, 0, "octave", 2},
  {3, 17, "gain", 0.62},
  {3, 200, "gain", 0.55},
  {9, 5, "tremoloMix", 0.8},
  {9, 64, "fdnOvertoneMul", 0.7},
  {20, 128, "octave", 1},
  {25, 0, "fdnSeed", 11},
  {25, 3, "oscDecay", 0.35},
  {40, 250, "gain", 0.7},
  {41, 0, "gain", 0.71},
  {41, 1, "gain", 0.72},
  {60, 90, "gateReleaseSecond", 0.2},
  {70, 33, "tremoloMix", 0.05},
  {90, 10, "octave", 3},
};
struct Note {
  uint32_t block;
  uint32_t offset;
  int16_t key;
  double velocity; // 0: a note-off
};
// The velocities are sums of powers of two, so the VST 3 side's cast to float loses nothing and
// both faces get the same number. Notes overlap on purpose of the test: key 67 is held from block
// 12 to 30 while 64 starts in block 25.
const Note notes[] = {
  {0, 0, 60, 0.75},  {10, 40, 60, 0.0},  {12, 7, 67, 0.5},  {25, 100, 64, 1.0},
  {30, 0, 67, 0.0},  {45, 255, 64, 0.0}, {50, 1, 55, 0.25}, {80, 128, 72, 0.875},
  {100, 0, 55, 0.0}, {110, 9, 72, 0.0},
};

uint32_t idOf(const char *identifier)
{
  // The check is an EXPECT because ASSERT cannot be used in a function that returns a value; after
  // a failure the caller goes on with the id it got.
  const uint32_t id = Synth::parameterIdOf(identifier);
  EXPECT_LT(id, Synth::parameterCount) << identifier;
  return id;
}

struct Render {
  std::vector<float> left, right;
};

// A sample's bits: the same sound is the same bits, -0 and NaN included.
uint32_t bitsOf(float sample)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &sample, sizeof(bits));
  return bits;
}

// Plays the two tables on the VST 3 module and returns what was rendered. `problem` stays empty on
// success; on failure it holds the reason and the render is empty or ends at the failed block, so
// callers must test `problem` before they use the samples.
Render renderVst3(std::string &problem)
{
  Render out;
  std::string error;
  auto module = Host::PluginModule::load(VANTREL_PLUGIN_PATH, error);
  if (!module) {
    problem = error;
    return out;
  }
  // Declared after the module so that it is destroyed before it: the instance's code lives in the
  // loaded library.
  auto instance = Host::PluginInstance::create(*module, error);
  if (!instance
      || instance->start(rate, blockSize, Steinberg::Vst::kOffline) != Steinberg::kResultOk) {
    problem = "the VST 3 module did not start: " + error;
    return out;
  }
  for (uint32_t b = 0; b < blockCount; ++b) {
    // Parameters are queued before notes, in the same order as in renderClap(). Block 0 has two
    // parameter rows and a note at frame 0, and the order at such a shared frame must not differ
    // between the faces.
    for (const Point &p : automation) {
      if (p.block != b) continue;
      const uint32_t id = idOf(p.parameter);
      Steinberg::Vst::ParameterInfo info{};
      // getParameterInfo() takes an index, not an id; passing the id relies on the two being equal
      // for this plug-in.
      instance->controller()->getParameterInfo(int32_t(id), info);
      // VST 3 wants 0 to 1 where the table holds a step: with a step count of 4, step 2 would be
      // queued as 0.5. Continuous values pass unchanged.
      const double normalized = info.stepCount > 0 ? p.value / info.stepCount : p.value;
      instance->queueParameter(id, normalized, int32_t(p.offset));
    }
    for (const Note &n : notes) {
      if (n.block != b) continue;
      if (n.velocity > 0) instance->noteOn(int32_t(n.offset), n.key, float(n.velocity));
      else instance->noteOff(int32_t(n.offset), n.key);
    }
    if (instance->process(int32_t(blockSize)) != Steinberg::kResultOk) {
      problem = "the VST 3 module failed a block";
      return out;
    }
    out.left.insert(out.left.end(), instance->left(), instance->left() + blockSize);
    out.right.insert(out.right.end(), instance->right(), instance->right() + blockSize);
  }
  instance->stop();
  return out;
}

// Gives each test a freshly loaded bundle, one inactive instance and the parameter list by id. A
// fatal failure in SetUp() keeps the test body from running, but TearDown() still runs, where
// resetting an empty pointer does nothing.
class ClapVantrel : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    bundle = ClapHost::Bundle::load(VANTREL_CLAP_FILE, error);
    ASSERT_NE(bundle, nullptr) << error;
    instance = ClapHost::Instance::create(*bundle, vantrelId, error);
    ASSERT_NE(instance, nullptr) << error;
    std::vector<ClapHost::ParamInfo> list;
    ASSERT_TRUE(instance->paramInfos(list, error)) << error;
    for (const auto &info : list) infos[info.id] = info;
  }
  void TearDown() override
  {
    // The instance goes first, since its code is in the library that the bundle holds.
    instance.reset();
    bundle.reset();
  }
  // Fails the test with every fault the host saw.
  void expectNoFault()
  {
    // TearDown() does not look at the faults, so a test that cares about them has to call this at
    // its end.
    for (const auto &f : instance->faults()) ADD_FAILURE() << f;
    // Debug and info lines rank below CLAP_LOG_WARNING and pass; a warning or anything ranked
    // above it fails the test.
    for (const auto &line : instance->logLines())
      EXPECT_LT(line.severity, CLAP_LOG_WARNING) << line.message;
  }

  // The CLAP counterpart of renderVst3(): same tables, same order of queueing, same block size. If
  // activation fails the render comes back empty, which the callers' size checks catch.
  Render renderClap()
  {
    Render out;
    std::string error;
    instance->setRenderMode(true);
    EXPECT_TRUE(instance->activate(rate, 1, blockSize, error)) << error;
    if (!instance->isActive()) return out;
    int32_t nextId = 0;
    // Maps a key to the id of its latest note-on, so that the note-off names the same note. The
    // table gives key 60 id 0, 67 id 1 and 64 id 2; the note-off for 67 in block 30 therefore
    // carries id 1. A key struck again while held would overwrite its entry.
    std::map<int16_t, int32_t> heldIds;
    for (uint32_t b = 0; b < blockCount; ++b) {
      for (const Point &p : automation) {
        if (p.block != b) continue;
        const uint32_t id = idOf(p.parameter);
        // The table value goes out as it is, because a stepped parameter's CLAP range counts
        // steps. The cookie is the one the plug-in gave with the parameter's info and has to go
        // back with that same id.
        EXPECT_TRUE(instance->paramValueEvent(p.offset, id, p.value, infos[id].cookie));
      }
      for (const Note &n : notes) {
        if (n.block != b) continue;
        if (n.velocity > 0) {
          heldIds[n.key] = nextId;
          EXPECT_TRUE(instance->noteOn(n.offset, n.key, n.velocity, nextId++));
        } else {
          EXPECT_TRUE(instance->noteOff(n.offset, n.key, 0.0, heldIds[n.key]));
        }
      }
      EXPECT_TRUE(instance->process(blockSize, error)) << error;
      out.left.insert(out.left.end(), instance->left(), instance->left() + blockSize);
      out.right.insert(out.right.end(), instance->right(), instance->right() + blockSize);
      instance->idle();
    }
    instance->deactivate();
    return out;
  }

  std::unique_ptr<ClapHost::Bundle> bundle;
  std::unique_ptr<ClapHost::Instance> instance;
  std::map<clap_id, ClapHost::ParamInfo> infos;
};

TEST_F(ClapVantrel, AutomationAndNotesPlayTheVst3FacesSamples)
{
  // The stepped parameters of the table have as many steps on both faces.
  for (const Point &p : automation) {
    const auto &info = infos[idOf(p.parameter)];
    // The CLAP face limits values to the range, so a row beyond it would no longer play what the
    // table says.
    if (info.flags & CLAP_PARAM_IS_STEPPED) EXPECT_LE(p.value, info.maxValue) << p.parameter;
    else EXPECT_LE(p.value, 1.0) << p.parameter;
  }
  std::string problem;
  const Render reference = renderVst3(problem);
  ASSERT_TRUE(problem.empty()) << problem;
  const Render clap = renderClap();
  ASSERT_EQ(clap.left.size(), reference.left.size());
  double peak = 0;
  for (float v : reference.left) peak = std::fmax(peak, std::fabs(double(v)));
  // Two silent renders would also be equal bit for bit, so the reference has to be audible for the
  // comparison to mean anything.
  ASSERT_GT(peak, 1e-3);
  // The size stands for "no difference"; the loop ends at the first frame where either channel's
  // bits differ. A report of frame 777 points to block 3, offset 9, since 3 * 256 = 768.
  size_t firstDifference = reference.left.size();
  for (size_t i = 0; i < reference.left.size() && firstDifference == reference.left.size(); ++i)
    if (bitsOf(reference.left[i]) != bitsOf(clap.left[i])
        || bitsOf(reference.right[i]) != bitsOf(clap.right[i]))
      firstDifference = i;
  EXPECT_EQ(firstDifference, reference.left.size())
    << "the faces part at frame " << firstDifference;
  expectNoFault();
}

// The Linux render's block energies and one sample per block; the Windows file plays them too.
using Excerpt = BlockLevel;
#include "clapautomation.inc" // const Excerpt linuxExcerpt[blockCount]

TEST_F(ClapVantrel, TheRenderIsTheStoredLinuxRender)
{
  const Render clap = renderClap();
  // The loops below index by block and frame up to 119 * 256 + 255 = 30719, so a short render must
  // stop here.
  ASSERT_EQ(clap.left.size(), size_t(blockCount) * blockSize);
  std::vector<Excerpt> made;
  for (uint32_t b = 0; b < blockCount; ++b) {
    // Sum of squares of the left channel; the stored level is the root of its mean. A constant 0.5
    // would give 256 * 0.25 = 64, then 64 / 256 = 0.25, then 0.5.
    double energy = 0;
    for (uint32_t i = 0; i < blockSize; ++i)
      energy += double(clap.left[b * blockSize + i]) * clap.left[b * blockSize + i];
    made.push_back(
      {std::sqrt(energy / blockSize), double(clap.left[b * blockSize + sampleInBlock])});
  }
  // With the variable set the run writes the excerpt and compares nothing, so it ends as skipped
  // rather than passed.
  if (const char *path = std::getenv("VANTREL_WRITE_CLAP_EXCERPT")) {
    ASSERT_TRUE(writeBlockLevels(
      path, "Written by test_clap_host_vantrel with VANTREL_WRITE_CLAP_EXCERPT set.",
      "const Excerpt linuxExcerpt[blockCount]", made))
      << path;
    GTEST_SKIP() << "excerpt written to " << path;
  }
  expectBlockLevels(made, linuxExcerpt, blockCount);
  if (HasFailure())
    std::printf("If the change of sound is intended, write the excerpt again with\n"
                "  VANTREL_WRITE_CLAP_EXCERPT=tests/clap/clapautomation.inc "
                "build/tests/clap/test_clap_host_vantrel --gtest_filter='*StoredLinuxRender'\n"
                "from the source root, and review the difference.\n");
}

TEST_F(ClapVantrel, TheHostSeesNoCallOnAWrongThread)
{
  std::string error;
  // The map is keyed by id, so an id reported twice would leave it too small.
  EXPECT_EQ(infos.size(), Synth::parameterCount);
  const uint32_t gain = idOf("gain");
  // Flushed on the main thread while inactive; its value is read back there.
  ASSERT_TRUE(instance->paramValueEvent(0, gain, 0.25, infos[gain].cookie));
  // The queued event reaches the plug-in without any block being processed. 0.25 is exact in
  // binary, which allows the plain equality below.
  ASSERT_TRUE(instance->flushParams());
  double value = 0;
  ASSERT_TRUE(instance->paramValue(gain, value));
  EXPECT_EQ(value, 0.25);
  std::string text;
  EXPECT_TRUE(instance->valueToText(gain, value, text));
  // Overwrites `value` with what the text parses to; that number is not compared, because a text
  // may hold fewer digits than the value.
  EXPECT_TRUE(instance->textToValue(gain, text, value));
  // The state, both ways.
  std::vector<uint8_t> state;
  ASSERT_TRUE(instance->saveState(state, error)) << error;
  EXPECT_EQ(state.size(), Synth::stateBlobBytes);
  ASSERT_TRUE(instance->loadState(state, error)) << error;
  // The plug-in has to have read the stream to its end, not just accepted the load.
  EXPECT_EQ(instance->lastStateRead(), state.size());
  // Blocks on the audio thread, with notes, MIDI and values; a flush there too.
  ASSERT_TRUE(instance->activate(rate, 1, blockSize, error)) << error;
  EXPECT_EQ(instance->latencyFrames(), 0u);
  for (int b = 0; b < 40; ++b) {
    if (b == 0) instance->noteOn(3, 60, 0.8, 1);
    if (b == 5) instance->midi(100, 0xb0, 7, 64);
    // A pitch wheel message, low seven bits first: 0x30 * 128 + 0 = 6144, below the centre of
    // 8192.
    if (b == 6) instance->midi(0, 0xe0, 0x00, 0x30);
    if (b == 8) instance->paramValueEvent(9, gain, 0.5, infos[gain].cookie);
    if (b == 20) instance->noteOff(0, 60, 0.0, 1);
    if (b == 30) {
      instance->paramValueEvent(0, gain, 0.75, infos[gain].cookie);
      ASSERT_TRUE(instance->flushParams());
    }
    ASSERT_TRUE(instance->process(blockSize, error)) << error;
    instance->idle();
  }
  // Saved while still active: a main-thread call between two blocks.
  ASSERT_TRUE(instance->saveState(state, error)) << error;
  instance->deactivate();
  ASSERT_TRUE(instance->paramValue(gain, value));
  // Gain's last event is the 0.75 flushed before block 30; had that flush been lost, the 0.5 from
  // block 8 would be read here.
  EXPECT_EQ(value, 0.75);
  instance->idle();
  expectNoFault();
}

// The allocations of the audio thread's turns, counted there.
struct AudioCount {
  AllocationCounter counter;
  uint64_t total = 0;
  uint32_t turns = 0;
  bool allocateOnce = false; // the first turn allocates itself: the counter sees that thread
};

TEST_F(ClapVantrel, NothingOnTheAudioThreadAllocates)
{
  // Without these two checks a count of zero could simply mean that nothing was being counted, in
  // the test program or in the plug-in's module.
  ASSERT_TRUE(AllocationCounter::isCountingOperatorNew());
  ASSERT_TRUE(AllocationCounter::watchModule(bundle->nativeHandle()));
  AudioCount count;
  count.allocateOnce = true;
  ClapHost::Instance::AudioWatch watch;
  // The hooks capture nothing and reach the counts through `context`.
  watch.begin = [](void *c) {
    auto *a = static_cast<AudioCount *>(c);
    a->counter.start();
    if (a->allocateOnce) {
      a->allocateOnce = false;
      // The volatile store keeps the compiler from removing the new and delete pair.
      delete new volatile int(1);
    }
  };
  watch.end = [](void *c) {
    auto *a = static_cast<AudioCount *>(c);
    a->counter.stop();
    a->total += a->counter.count();
    ++a->turns;
  };
  // The watch holds a pointer to a local, so blocks may run only while `count` is in scope; the
  // test deactivates before it ends.
  watch.context = &count;
  instance->watchAudioThread(watch);
  std::string error;
  ASSERT_TRUE(instance->activate(rate, 1, 512, error)) << error;
  // The first turn: only the allocation of the watch itself.
  ASSERT_TRUE(instance->process(64, error)) << error;
  // Exactly one: the deliberate new was seen on the audio thread, its delete does not count, and
  // the plug-in's first block added nothing.
  ASSERT_EQ(count.total, 1u);
  count.total = 0;

  // The fixed seed makes a failing run repeatable with the same build.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> key(24, 108);
  std::uniform_int_distribution<uint32_t> frame(0, 511);
  const uint32_t gain = idOf("gain");
  int32_t noteId = 0;
  for (int block = 0; block < 120; ++block) {
    // Queued on the main thread, outside the count: the host's own work.
    if (block % 3 == 0)
      for (int n = 0; n < 8; ++n) {
        instance->noteOn(frame(random), int16_t(key(random)), unit(random), noteId++);
        // Odd n sends -1, CLAP's "any id"; even n names an id two before the note just struck:
        // after id 10 noteId is 11 and 8 is sent. The key is drawn anew, so note-offs that match
        // no held note are played too.
        instance->noteOff(frame(random), int16_t(key(random)), 0.0, n % 2 ? -1 : noteId - 3);
      }
    // The divisor varies the load: blocks 0 and 35 give 1 and send every parameter, block 5 gives
    // 6 and sends the ids divisible by six. Values are spread over each parameter's own range, so
    // stepped ones also get fractions.
    if (block % 5 == 0)
      for (const auto &[id, info] : infos)
        if (id % (1 + block % 7) == 0)
          instance->paramValueEvent(frame(random), id,
                                    info.minValue + unit(random) * (info.maxValue - info.minValue),
                                    info.cookie);
    if (block % 7 == 0) {
      instance->midi(frame(random), 0xb0, 7, uint8_t(key(random)));
      instance->midi(frame(random), 0xe0, 0x10, uint8_t(key(random) & 0x7f));
      // Controller 123 is MIDI's all notes off.
      instance->midi(frame(random), 0xb0, 123, 0);
    }
    if (block % 11 == 0) {
      instance->paramValueEvent(0, gain, unit(random), infos[gain].cookie);
      ASSERT_TRUE(instance->flushParams());
    }
    // Blocks divisible by four have the full 512 frames, the others 1 + block: block 3 has 4,
    // block 119 has 120. Sizes keep changing but stay within the 512 given at activation.
    ASSERT_TRUE(instance->process(block % 4 == 0 ? 512 : 1 + uint32_t(block), error)) << error;
    instance->idle();
  }
  instance->deactivate();
  // The first turn plus the 120 blocks make at least 121; fewer would mean that blocks ran without
  // the hooks and the zero below proves less.
  EXPECT_GT(count.turns, 120u);
  EXPECT_EQ(count.total, 0u) << "allocations on the audio thread";
  expectNoFault();
}

// A few blocks of one note at `sampleRate`, the left channel, on either face.
template<typename Face> std::vector<float> strike(Face &&face, double sampleRate, int16_t key)
{
  // Note-on at frame 5 of block 0, note-off at frame 7 of block 20, then the tail to block 29: 30
  // * 128 = 3840 samples. The 128 copied must match the block size both faces use in start() and
  // process().
  std::vector<float> out;
  EXPECT_TRUE(face.start(sampleRate));
  face.noteOn(5, key);
  for (int b = 0; b < 30; ++b) {
    if (b == 20) face.noteOff(7, key);
    const float *left = face.process();
    EXPECT_NE(left, nullptr);
    // A failed block ends the strike early, and the shorter result then fails the caller's size
    // comparison unless both faces stopped at the same block.
    if (!left) break;
    out.insert(out.end(), left, left + 128);
  }
  face.stop();
  return out;
}

// Gives strike() the same calls as Vst3Face does. It only refers to the instance, so the same one
// is started again at each rate and anything left over from the last run would be heard.
struct ClapFace {
  ClapHost::Instance &instance;
  bool start(double rate)
  {
    std::string error;
    const bool ok = instance.activate(rate, 1, 128, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // 0.875 is exact in float and in double, so both faces get the same velocity; the id 40 ties the
  // note-off to this note.
  void noteOn(uint32_t frame, int16_t key) { instance.noteOn(frame, key, 0.875, 40); }
  void noteOff(uint32_t frame, int16_t key) { instance.noteOff(frame, key, 0.0, 40); }
  const float *process() { return instance.process(128) ? instance.left() : nullptr; }
  void stop() { instance.deactivate(); }
};

struct Vst3Face {
  Host::PluginInstance &instance;
  bool start(double rate)
  {
    return instance.start(rate, 128, Steinberg::Vst::kOffline) == Steinberg::kResultOk;
  }
  void noteOn(int32_t frame, int16_t key) { instance.noteOn(frame, key, 0.875f, 40); }
  void noteOff(int32_t frame, int16_t key) { instance.noteOff(frame, key, 40); }
  const float *process()
  {
    return instance.process(128) == Steinberg::kResultOk ? instance.left() : nullptr;
  }
  void stop() { instance.stop(); }
};

TEST_F(ClapVantrel, ARateChangeThroughReactivationPlaysAsOnTheVst3Face)
{
  std::string error;
  auto module = Host::PluginModule::load(VANTREL_PLUGIN_PATH, error);
  ASSERT_NE(module, nullptr) << error;
  auto vst3 = Host::PluginInstance::create(*module, error);
  ASSERT_NE(vst3, nullptr) << error;
  // Deactivated with a note still sounding, then started at another rate, twice.
  std::vector<float> clap, reference;
  // The rate goes up and then down again. Only 96000 is above 50000, so the keys are 60, 67, 60.
  for (const double rate : {44100.0, 96000.0, 48000.0}) {
    const auto c = strike(ClapFace{*instance}, rate, int16_t(rate > 50000 ? 67 : 60));
    const auto v = strike(Vst3Face{*vst3}, rate, int16_t(rate > 50000 ? 67 : 60));
    clap.insert(clap.end(), c.begin(), c.end());
    reference.insert(reference.end(), v.begin(), v.end());
  }
  ASSERT_EQ(clap.size(), reference.size());
  double peak = 0;
  for (float v : reference) peak = std::fmax(peak, std::fabs(double(v)));
  ASSERT_GT(peak, 1e-3);
  size_t firstDifference = reference.size();
  for (size_t i = 0; i < reference.size() && firstDifference == reference.size(); ++i)
    if (bitsOf(clap[i]) != bitsOf(reference[i])) firstDifference = i;
  // The frame counts through all three runs of 3840 samples: 4000 is sample 160 of the 96000 Hz
  // run, which is block 1, frame 32.
  EXPECT_EQ(firstDifference, reference.size()) << "the faces part at frame " << firstDifference;
  expectNoFault();
}

} // namespace
} // namespace VantrelTest
