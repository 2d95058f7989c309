// SPDX-License-Identifier: GPL-3.0-or-later
// The audio processor through the module boundary: buses, life cycle, the process call's edge
// cases, parameter changes, notes and state.
#include "hostfixture.hpp"
#include "host/processdata.hpp"

#include <limits>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#if defined(__linux__)
  #include <sys/resource.h>
  #include <sys/wait.h>
  #include <unistd.h>
#endif

namespace VantrelTest {
namespace {

using Vst::kAudio;
using Vst::kEvent;
using Vst::kInput;
using Vst::kOutput;

// Each UTF-16 unit is cut down to one char, so the result is exact for ASCII text only. The loop
// stops at the first zero unit, so s must be terminated.
std::string text16(const char16 *s)
{
  std::string out;
  for (size_t i = 0; s[i] != 0; ++i) out.push_back(char(s[i]));
  return out;
}

// A 64-frame stereo block whose buffers start full of 1s, so a block left unwritten shows.
struct StaleBlock {
  // The bus is completed here, after the member initializers have run. The 1.0f fill is what lets
  // silent() tell a cleared block from one the processor did not touch.
  StaleBlock()
  {
    std::fill(std::begin(left), std::end(left), 1.0f);
    std::fill(std::begin(right), std::end(right), 1.0f);
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
  }
  // The comparison is exact: one sample of 1e-30 or a NaN makes the block count as not silent,
  // while -0.0 still passes.
  bool silent() const
  {
    auto zero = [](float x) { return x == 0.0f; };
    return std::all_of(std::begin(left), std::end(left), zero)
      && std::all_of(std::begin(right), std::end(right), zero);
  }
  float left[64], right[64];
  // These pointers refer to this object's own arrays. A copied block would still point at the
  // buffers of the one it was copied from, so use a block in place.
  float *channels[2] = {left, right};
  Vst::AudioBusBuffers bus;
  // Members are initialized in declaration order, so bus has to stay declared above data, whose
  // initializer uses it.
  Vst::ProcessData data = Vantrel::Host::outputBlock(64, bus);
};

using ProcessorTest = HostTest;

TEST_F(ProcessorTest, BusesAreOneEventInputAndOneStereoOutput)
{
  auto *c = instance->component();
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 0);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);

  Vst::BusInfo info{};
  ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
  EXPECT_EQ(text16(info.name), "StereoOutput");
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(info.busType, Vst::kMain);
  // Equality, not a bit test: an additional flag on the bus would fail this as well.
  EXPECT_EQ(info.flags, uint32(Vst::BusInfo::kDefaultActive));
  EXPECT_EQ(info.mediaType, kAudio);
  EXPECT_EQ(info.direction, kOutput);

  ASSERT_EQ(c->getBusInfo(kEvent, kInput, 0, info), kResultTrue);
  EXPECT_EQ(text16(info.name), "EventInput");
  EXPECT_EQ(info.channelCount, 1);
  EXPECT_EQ(info.busType, Vst::kMain);
  EXPECT_EQ(info.flags, uint32(Vst::BusInfo::kDefaultActive));

  // Buses that do not exist.
  EXPECT_NE(c->getBusInfo(kAudio, kInput, 0, info), kResultTrue);
  // Index 1 is one past the only output and -1 lies below the first, so both ends of the index
  // check are covered.
  EXPECT_NE(c->getBusInfo(kAudio, kOutput, 1, info), kResultTrue);
  EXPECT_NE(c->getBusInfo(kAudio, kOutput, -1, info), kResultTrue);
  EXPECT_NE(c->getBusInfo(kEvent, kOutput, 0, info), kResultTrue);

  // Starts at 0, which is not the stereo value, so the comparison below passes only if the call
  // wrote its result.
  Vst::SpeakerArrangement arrangement = 0;
  ASSERT_EQ(instance->processor()->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
  EXPECT_EQ(arrangement, Vst::SpeakerArr::kStereo);
  EXPECT_NE(instance->processor()->getBusArrangement(kInput, 0, arrangement), kResultTrue);
}

TEST_F(ProcessorTest, BusActivationIsAcceptedForExistingBusesOnly)
{
  auto *c = instance->component();
  // Switched off and then on again, which shows that deactivating is accepted and does not block a
  // later activation.
  EXPECT_EQ(c->activateBus(kAudio, kOutput, 0, false), kResultTrue);
  EXPECT_EQ(c->activateBus(kAudio, kOutput, 0, true), kResultTrue);
  EXPECT_EQ(c->activateBus(kEvent, kInput, 0, true), kResultTrue);
  EXPECT_NE(c->activateBus(kAudio, kInput, 0, true), kResultTrue);
  EXPECT_NE(c->activateBus(kEvent, kInput, 1, true), kResultTrue);
  EXPECT_NE(c->activateBus(kAudio, kOutput, -1, true), kResultTrue);
}

TEST_F(ProcessorTest, OnlyTheInstrumentsOwnArrangementIsAccepted)
{
  auto *p = instance->processor();
  Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
  Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
  Vst::SpeakerArrangement surround = Vst::SpeakerArr::k51;
  Vst::SpeakerArrangement pair[2] = {stereo, stereo};

  // The one accepted form: no inputs and exactly one stereo output. Each refusal below departs
  // from it in the layout, a count or a pointer.
  EXPECT_EQ(p->setBusArrangements(nullptr, 0, &stereo, 1), kResultTrue);
  EXPECT_NE(p->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
  EXPECT_NE(p->setBusArrangements(nullptr, 0, &surround, 1), kResultTrue);
  EXPECT_NE(p->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue); // no audio input
  EXPECT_NE(p->setBusArrangements(nullptr, 0, pair, 2), kResultTrue);
  EXPECT_NE(p->setBusArrangements(nullptr, 0, nullptr, 0), kResultTrue);
  // A count of 1 with no array behind it: the pointer has to be checked before the first element
  // is read.
  EXPECT_NE(p->setBusArrangements(nullptr, 0, nullptr, 1), kResultTrue);
  EXPECT_NE(p->setBusArrangements(nullptr, -1, &stereo, 1), kResultTrue);

  Vst::SpeakerArrangement now = 0;
  ASSERT_EQ(p->getBusArrangement(kOutput, 0, now), kResultTrue);
  EXPECT_EQ(now, Vst::SpeakerArr::kStereo); // refusals left the output as it was
}

TEST_F(ProcessorTest, SampleSizeAndSetupRules)
{
  auto *p = instance->processor();
  EXPECT_EQ(p->canProcessSampleSize(Vst::kSample32), kResultTrue);
  EXPECT_NE(p->canProcessSampleSize(Vst::kSample64), kResultTrue);

  Vst::ProcessSetup good{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
  EXPECT_EQ(p->setupProcessing(good), kResultOk);
  // The rate of 96000 is within the range, so the 64-bit sample size is the only reason left for
  // refusing this setup.
  Vst::ProcessSetup wide{Vst::kRealtime, Vst::kSample64, 512, 96000.0};
  EXPECT_NE(p->setupProcessing(wide), kResultOk);
  // Below 8 kHz (down to rates that are 0 in single precision), above 384 kHz, and NaN.
  const double inf = std::numeric_limits<double>::infinity();
  // The limits need checking in double precision. Floats near 384000 are 0.03125 apart, so
  // 384000.01 would round to exactly 384000 and pass. NaN fails every ordered comparison, so a
  // check written as "refuse if below or above" would let it through.
  for (double rate :
       {0.0, -48000.0, std::nan(""), 1e9, 1e-40, 1e-300, 7999.99, 384000.01, inf, -inf}) {
    Vst::ProcessSetup bad{Vst::kRealtime, Vst::kSample32, 512, rate};
    EXPECT_NE(p->setupProcessing(bad), kResultOk) << rate;
  }
  // The refused setups did not replace the good one: the instance still runs 32-bit.
  ASSERT_EQ(instance->component()->setActive(true), kResultOk);
  instance->noteOn(0, 60, 1.0f);
  // Only the return code of this block is checked, which is why the sample buffers need no
  // starting content.
  Vst::ProcessData data;
  float left[64], right[64];
  float *channels[2] = {left, right};
  Vst::AudioBusBuffers bus;
  bus.numChannels = 2;
  bus.channelBuffers32 = channels;
  data.numSamples = 64;
  data.numOutputs = 1;
  data.outputs = &bus;
  data.symbolicSampleSize = Vst::kSample32;
  EXPECT_EQ(instance->processRaw(data), kResultOk);
  EXPECT_EQ(instance->component()->setActive(false), kResultOk);
}

TEST_F(ProcessorTest, BothEdgeRatesPlayFiniteSound)
{
  // The same instance is started and stopped at each rate. Two blocks of 256 are 512 frames: 64 ms
  // at 8000 Hz but only 1.3 ms at 384000 Hz, so the note has to sound almost at once.
  for (double rate : {8000.0, 384000.0}) {
    ASSERT_EQ(instance->start(rate, 256), kResultOk) << rate;
    instance->noteOn(0, 60, 1.0f);
    const auto s = renderBlocks(*instance, 2, 256);
    EXPECT_TRUE(s.finite) << rate;
    EXPECT_GT(s.peak, 0.0) << rate;
    instance->noteOff(0, 60);
    ASSERT_EQ(instance->stop(), kResultOk);
  }
}

TEST_F(ProcessorTest, LifeCycleCanBeRepeated)
{
  auto *c = instance->component();
  auto *p = instance->processor();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The rate goes 44100, 96000, 44100, so activation has to cope with a change upwards and one
    // back down.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, round == 1 ? 96000.0 : 44100.0};
    ASSERT_EQ(p->setupProcessing(setup), kResultOk);
    ASSERT_EQ(c->setActive(true), kResultOk);
    EXPECT_EQ(p->setProcessing(true), kResultOk);
    EXPECT_EQ(p->setProcessing(false), kResultOk);
    ASSERT_EQ(c->setActive(false), kResultOk);
  }
  // terminate removes the buses, initialize brings them back exactly once.
  ASSERT_EQ(c->terminate(), kResultOk);
  // The zero here gives the count of 1 after initialize its meaning: buses that survived terminate
  // would be added a second time and give 2.
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 0);
  ASSERT_EQ(c->initialize(instance->hostContext()), kResultOk);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 1);

  // A full start and a note after the re-initialization show that the instance plays again, not
  // merely that its bus counts are right.
  start(48000.0, 128);
  instance->noteOn(0, 64, 0.8f);
  EXPECT_GT(renderBlocks(*instance, 20, 128).peak, 1e-4);
}

TEST_F(ProcessorTest, ProcessBeforeActivationIsNotInitializedButKeepsParameters)
{
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 64, 48000.0};
  // Set up but deliberately not activated: setActive(true) is the step left out before the block
  // is processed.
  ASSERT_EQ(instance->processor()->setupProcessing(setup), kResultOk);
  StaleBlock block;
  instance->queueParameter(1, 0.125);
  EXPECT_EQ(instance->processRaw(block.data), kNotInitialized);
  // The error return does not mean that the call did nothing: the queued change was taken and
  // already shows in the saved state.
  EXPECT_NEAR(blobValue(stateOf(*instance), 1), 0.125, 1e-12);
  // Whatever the host then plays is silence, not its own stale buffer.
  EXPECT_TRUE(block.silent());
  // One bit per channel: 1 for the left plus 2 for the right gives 3.
  EXPECT_EQ(block.bus.silenceFlags, 3u);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // GCC announces a sanitizer through these macros, Clang through __has_feature. The address-space
  // test below is left out under either, since a sanitizer reserves large address ranges of its
  // own that do not go with a cap.
  #define VANTREL_SANITIZED 1
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // The feature query sits in a nested #if because a preprocessor without __has_feature could
    // not parse it, even behind a defined() check on the same line.
    #define VANTREL_SANITIZED 1
  #endif
#endif

#if defined(__linux__) && !defined(VANTREL_SANITIZED)
// A machine without the memory for the rings: the host is told, hears silence, and a later
// activation with the memory back plays. Run in a child whose address space is capped.
TEST_F(ProcessorTest, RingsThatDoNotFitAreReportedAndLeaveSilence)
{
  // The child inherits the instance made by the fixture. The memory limit, and a crash if there is
  // one, stay in the child and leave the other tests alone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
      // The first field of statm is the total program size in pages, the quantity that RLIMIT_AS
      // limits.
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    // The child reports through _exit codes because a failed EXPECT here would be recorded only in
    // its own copy of the test state. _exit also skips destructors and exit handlers inherited
    // from the parent. Each step has its own code from 10 to 19.
    if (pages <= 0) _exit(10);
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    // Current size plus 256 MB (256 << 20 bytes): room for ordinary allocations, but far less than
    // the 786 MB of rings. The hard limit is kept, since an unprivileged process could not raise
    // its soft limit again past a lowered one.
    const rlimit capped{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20),
                        old.rlim_max};
    if (setrlimit(RLIMIT_AS, &capped) != 0) _exit(11);

    auto *c = instance->component();
    auto *p = instance->processor();
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 64, 384000.0}; // 786 MB of rings
    if (p->setupProcessing(setup) != kResultOk) _exit(12);
    // A glide up from 0 Hz reaches the whole 4 s of every ring.
    StaleBlock before;
    // Processing a block before activation is the way to hand over a parameter early: the call
    // reports that it is not initialized but keeps the value, so it is in place when setActive
    // runs. At 384000 Hz, 4 s is 1,536,000 samples per ring.
    instance->queueParameter(Synth::ParameterID::slideType, 1.0);
    instance->processRaw(before.data);
    if (c->setActive(true) != kOutOfMemory) _exit(13);
    StaleBlock block;
    // A failed activation has to leave the processor in the same state as no activation: the same
    // return code, and a cleared block.
    if (instance->processRaw(block.data) != kNotInitialized) _exit(14);
    if (!block.silent()) _exit(15);

    if (setrlimit(RLIMIT_AS, &old) != 0) _exit(16);
    // Activation is tried again directly, without setActive(false) in between, so the failed
    // attempt must not count as active.
    if (c->setActive(true) != kResultOk) _exit(17);
    instance->noteOn(0, 60, 1.0f);
    if (instance->processRaw(block.data) != kResultOk) _exit(18);
    double energy = 0;
    // One NaN or infinite sample makes the sum non-finite, and one non-zero sample makes it
    // positive, so a single number answers both questions.
    for (float x : block.left) energy += double(x) * x;
    _exit(std::isfinite(energy) && energy > 0 ? 0 : 19);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal ended the child, for example after a crash. Its exit code has no meaning
  // then, so this is asserted before the code is read.
  ASSERT_TRUE(WIFEXITED(status)) << "child died";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}
#endif

TEST_F(ProcessorTest, SuspendAndResumeSilencesAndPlaysAgain)
{
  start(48000.0, 256);
  instance->noteOn(0, 60, 1.0f);
  EXPECT_GT(renderBlocks(*instance, 8, 256).peak, 1e-4);
  ASSERT_EQ(instance->stop(), kResultOk); // reset clears the sounding note
  ASSERT_EQ(instance->start(48000.0, 256), kResultOk);
  // No note-off was sent before the stop, so exact silence here also shows that a held note does
  // not resume by itself after a restart.
  const auto quiet = renderBlocks(*instance, 8, 256);
  EXPECT_EQ(quiet.peak, 0.0);
  instance->noteOn(0, 67, 1.0f);
  EXPECT_GT(renderBlocks(*instance, 8, 256).peak, 1e-4);
}

TEST_F(ProcessorTest, SilenceBeforeAnyNote)
{
  start(44100.0, 512);
  const auto s = renderBlocks(*instance, 40, 512);
  // Exactly zero, not merely quiet: 40 blocks of 512 are 20480 frames, about 0.46 s, without any
  // residue from the idle network.
  EXPECT_EQ(s.peak, 0.0);
  EXPECT_TRUE(s.finite);
}

// Blocks a host may send that carry no usable output: none of them may crash or write, and
// their notes still count. A note-off in such a block (a host's 0-sample flush, say) ends the
// note as it does in a normal block, where dropping it would leave the note hanging.
TEST_F(ProcessorTest, DegenerateBlocksWriteNothingButTakeTheirNotes)
{
  float left[256], right[256];
  float *channels[2] = {left, right};
  // The left buffer is usable here, yet it must stay untouched too: a block with one missing
  // channel is not half rendered.
  float *oneNull[2] = {left, nullptr};
  float *bothNull[2] = {nullptr, nullptr};

  struct Case {
    const char *name;
    int32 numOutputs;
    // When false, data.outputs is null whatever numOutputs says, which gives the case of a count
    // of 1 with nothing behind it.
    bool haveBus;
    int32 numChannels;
    float **buffers;
    int32 numSamples;
    int32 sampleSize;
  };
  // Each row spoils one aspect of an otherwise usable 256-frame stereo block. In the 64-bit row
  // the buffers are still float arrays: 256 doubles take 2048 bytes and each array has 1024, so
  // writing doubles would run past the end.
  const Case cases[] = {
    {"no output buses", 0, false, 2, channels, 256, Vst::kSample32},
    {"bus count without buses", 1, false, 2, channels, 256, Vst::kSample32},
    {"zero channels", 1, true, 0, channels, 256, Vst::kSample32},
    {"one channel", 1, true, 1, channels, 256, Vst::kSample32},
    {"null channel array", 1, true, 2, nullptr, 256, Vst::kSample32},
    {"one null channel", 1, true, 2, oneNull, 256, Vst::kSample32},
    {"both channels null", 1, true, 2, bothNull, 256, Vst::kSample32},
    {"zero samples", 1, true, 2, channels, 0, Vst::kSample32},
    {"negative samples", 1, true, 2, channels, -5, Vst::kSample32},
    {"64-bit block", 1, true, 2, channels, 256, Vst::kSample64},
  };
  // Both arrays are refilled with 7.0 on every call, a value that neither rendering nor clearing
  // would leave throughout, so any write shows. The result must still be kResultOk, since a host
  // may send such blocks in normal use.
  auto degenerate = [&](const Case &k) {
    std::fill(std::begin(left), std::end(left), 7.0f);
    std::fill(std::begin(right), std::end(right), 7.0f);
    Vst::AudioBusBuffers bus;
    bus.numChannels = k.numChannels;
    bus.channelBuffers32 = k.buffers;
    Vst::ProcessData data;
    data.symbolicSampleSize = k.sampleSize;
    data.numSamples = k.numSamples;
    data.numOutputs = k.numOutputs;
    data.outputs = k.haveBus ? &bus : nullptr;
    EXPECT_EQ(instance->processRaw(data), kResultOk);
    EXPECT_TRUE(std::all_of(std::begin(left), std::end(left), [](float x) { return x == 7.0f; }));
    EXPECT_TRUE(std::all_of(std::begin(right), std::end(right), [](float x) { return x == 7.0f; }));
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    start(48000.0, 256);
    // Both changes are only queued here. They reach the processor in the degenerate block together
    // with the note-on, so that block has to deliver parameters as well.
    instance->queueParameter(32, 1.0); // fdnFeedback at its top: the network rings on
    instance->queueParameter(3, 0.0);  // gateReleaseSecond shortest
    // A note-on in such a block starts the note...
    instance->noteOn(0, 60, 1.0f);
    degenerate(k);
    // This is the first usable block since the note-on, so sound here can only come from a note
    // taken in the degenerate one.
    EXPECT_GT(renderBlocks(*instance, 20, 256).peak, 1e-3);
    // ...and a note-off there ends it.
    instance->noteOff(0, 60);
    degenerate(k);
    // 200 blocks of 256 are 51200 frames, about 1.07 s at 48000 Hz. This lets the release fade out
    // before the next 20 blocks are measured.
    renderBlocks(*instance, 200, 256); // one second
    EXPECT_LT(renderBlocks(*instance, 20, 256).peak, 1e-5);
  }
}

TEST_F(ProcessorTest, ZeroSampleBlockFlushesParameters)
{
  start(48000.0, 256);
  Vst::AudioBusBuffers bus;
  bus.numChannels = 2;
  bus.channelBuffers32 = nullptr;
  Vst::ProcessData data;
  // No samples and no outputs: there is nothing to render, so the call serves only to deliver the
  // queued changes.
  data.numSamples = 0;
  data.numOutputs = 0;
  instance->queueParameter(2, 0.75);
  instance->queueParameter(4000, 0.5); // not a parameter: ignored
  EXPECT_EQ(instance->processRaw(data), kResultOk);
  EXPECT_NEAR(blobValue(stateOf(*instance), 2), 0.75, 1e-12);
}

TEST_F(ProcessorTest, VariableBlockSizesFromOneTo4096)
{
  start(48000.0, 4096);
  // The fixed seed keeps the sequence of sizes the same from run to run, so a failure can be
  // repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<int32> size(1, 4096);
  Signal s;
  instance->noteOn(0, 57, 0.9f);
  // The extremes and their neighbours are listed by hand, as random sizes might miss them. 4096
  // followed by 1 is the sharpest drop, and 4096 is also the maximum given to start.
  std::vector<int32> sizes = {1, 2, 3, 4095, 4096, 1, 17};
  for (int i = 0; i < 40; ++i) sizes.push_back(size(random));
  for (int32 n : sizes) {
    ASSERT_EQ(instance->process(n), kResultOk) << n;
    s.add(instance->left(), n);
    // A comparison of bytes, stricter than ==: even 0.0 against -0.0 would fail. Both channels
    // carry one and the same signal.
    ASSERT_EQ(0, std::memcmp(instance->left(), instance->right(), sizeof(float) * size_t(n)));
  }
  EXPECT_TRUE(s.finite);
  EXPECT_GT(s.peak, 1e-4);
  // A loose ceiling that catches a network growing without bound, not a statement about the normal
  // level.
  EXPECT_LT(s.peak, 100.0);
}

TEST_F(ProcessorTest, ProcessingRunsOnAnotherThreadThanSetUp)
{
  start(48000.0, 256);
  Signal s;
  std::thread audio([&] {
    instance->noteOn(0, 60, 1.0f);
    s = renderBlocks(*instance, 30, 256);
  });
  // join has to come before s is read: it makes the audio thread's writes visible here, so no lock
  // is needed.
  audio.join();
  EXPECT_GT(s.peak, 1e-4);
  EXPECT_TRUE(s.finite);
}

TEST_F(ProcessorTest, OnlyTheLastPointOfAQueueApplies)
{
  start(48000.0, 256);
  auto &changes = instance->changes();
  // Three points for one parameter in one block: 0.9 at frame 0, 0.1 at frame 100 and 0.3 at frame
  // 200. Only 0.3 may have an effect, and it acts from frame 0.
  ASSERT_TRUE(changes.add(1, 0.9, 0));
  ASSERT_TRUE(changes.add(1, 0.1, 100));
  ASSERT_TRUE(changes.add(1, 0.3, 200));
  instance->noteOn(0, 60, 1.0f);
  std::vector<float> stepped;
  renderBlocks(*instance, 1, 256, &stepped);
  EXPECT_NEAR(blobValue(stateOf(*instance), 1), 0.3, 1e-12);

  // From the block's first sample the signal is the one made with only that last value.
  auto reference = createInstance(*module);
  ASSERT_EQ(reference->start(48000.0, 256), kResultOk);
  ASSERT_TRUE(reference->changes().add(1, 0.3, 0));
  reference->noteOn(0, 60, 1.0f);
  std::vector<float> direct;
  renderBlocks(*reference, 1, 256, &direct);
  ASSERT_EQ(stepped.size(), direct.size());
  // Exact float equality: the slightest influence of 0.9 or 0.1, such as a ramp through them,
  // would separate the two signals.
  for (size_t i = 0; i < stepped.size(); ++i) ASSERT_EQ(stepped[i], direct[i]) << i;
}

// Sends a note-off, lets 48000 frames pass and returns the peak of the next 4800. The caller has
// to run at 48000 Hz with blocks of up to 480 for the wait to last one second.
double tailPeak(PluginInstance &instance, int32 releasePitch, int32 releaseId)
{
  instance.noteOff(0, int16(releasePitch), releaseId);
  renderBlocks(instance, 100, 480); // one second
  return renderBlocks(instance, 10, 480).peak;
}

TEST_F(ProcessorTest, NoteIdMinusOneIsIdentifiedByPitch)
{
  // Keep the gate open while the note is held and close it fast on release.
  auto sustained = [&](PluginInstance &i) {
    i.queueParameter(32, 1.0); // fdnFeedback at its top: the network rings on
    i.queueParameter(3, 0.0);  // gateReleaseSecond shortest
  };
  start(48000.0, 480);
  sustained(*instance);
  // An id of -1 means that the host gave none, so a later note-off with -1 can only be matched by
  // channel and pitch.
  instance->noteOn(0, 60, 1.0f, -1);
  renderBlocks(*instance, 10, 480);
  const double releasedTail = tailPeak(*instance, 60, -1);

  // A second instance with the same settings and note, so the two tails differ only in the pitch
  // that is released.
  auto other = createInstance(*module);
  ASSERT_EQ(other->start(48000.0, 480), kResultOk);
  sustained(*other);
  other->noteOn(0, 60, 1.0f, -1);
  renderBlocks(*other, 10, 480);
  const double heldTail = tailPeak(*other, 61, -1); // another pitch: the note stays

  // The limits lie a factor of ten apart, so a decaying tail cannot satisfy both and the two cases
  // stay distinct.
  EXPECT_LT(releasedTail, 1e-5);
  EXPECT_GT(heldTail, 1e-4);
}

TEST_F(ProcessorTest, BypassSilencesTheOutputAndPersistsInState)
{
  start(48000.0, 256);
  instance->queueParameter(0, 1.0);
  instance->noteOn(0, 60, 1.0f);
  EXPECT_EQ(renderBlocks(*instance, 20, 256).peak, 0.0);
  const auto blob = stateOf(*instance);
  EXPECT_EQ(blobValue(blob, 0), 1.0);

  auto restored = createInstance(*module);
  // This form of setState serves the controller too, which the next check relies on.
  ASSERT_EQ(restored->setState(blob), kResultOk);
  EXPECT_EQ(restored->controller()->getParamNormalized(0), 1.0);
  EXPECT_EQ(blobValue(stateOf(*restored), 0), 1.0);

  // Switching bypass off lets the held note be heard again.
  instance->queueParameter(0, 0.0);
  // No new note-on is sent: the note was taken while bypass was on and kept running, so sound
  // returns within four blocks.
  EXPECT_GT(renderBlocks(*instance, 4, 256).peak, 1e-5);
}

TEST_F(ProcessorTest, StateHasTheDesignedSizeAndRoundTrips)
{
  const auto blob = stateOf(*instance);
  ASSERT_EQ(blob.size(), blobSize);
  auto changed = blob;
  setBlobValue(changed, 1, 0.3);   // gain, real
  // Integer entries are stored as raw values and real ones as normalized values from 0 to 1, so
  // 440 is written as it is while the gain is 0.3.
  setBlobValue(changed, 8, 440);   // pitchA4Hz raw 440 (max 900)
  setBlobValue(changed, 448, 0.9); // last entry
  ASSERT_EQ(instance->setState(changed, false), kResultOk);
  const auto back = stateOf(*instance);
  EXPECT_NEAR(blobValue(back, 1), 0.3, 1e-12);
  EXPECT_EQ(blobValue(back, 8), 440.0);
  EXPECT_NEAR(blobValue(back, 448), 0.9, 1e-12);

  // Out-of-range entries are limited, not refused.
  setBlobValue(changed, 8, 5000);
  setBlobValue(changed, 1, 7.5);
  ASSERT_EQ(instance->setState(changed, false), kResultOk);
  const auto limited = stateOf(*instance);
  // The limit follows the kind of entry: 5000 is held at the raw maximum of 900, while 7.5 for the
  // gain is held at the normalized maximum of 1.
  EXPECT_EQ(blobValue(limited, 8), 900.0);
  EXPECT_EQ(blobValue(limited, 1), 1.0);

  EXPECT_NE(instance->component()->setState(nullptr), kResultOk);
  EXPECT_NE(instance->component()->getState(nullptr), kResultOk);
}

// NaN in a blob's real entries loads as 0 on both halves, whatever the bit pattern.
TEST_F(ProcessorTest, NanEntriesOfABlobLoadAsZero)
{
  auto blob = stateOf(*instance);
  // Quiet NaNs of both signs, a signalling NaN and one with all bits set. A test for a single bit
  // pattern would miss some of them.
  const uint64_t patterns[] = {0x7ff8000000000000u, 0xfff8000000000000u, 0x7ff0000000000001u,
                               0xffffffffffffffffu};
  const uint32_t ids[] = {1, 3, 300, 448}; // decibel, linear, per-line, last
  for (size_t k = 0; k < std::size(ids); ++k) {
    ASSERT_FALSE(isIntegerEntry(ids[k]));
    ASSERT_NE(blobValue(blob, ids[k]), 0.0); // the default is not the value for 0
    // The bits are copied as an integer, because passing a signalling NaN through a double may
    // turn it into a quiet one.
    std::memcpy(blob.data() + blobOffset(ids[k]), &patterns[k], 8);
  }
  ASSERT_EQ(instance->setState(blob), kResultOk);
  const auto back = stateOf(*instance);
  for (uint32_t id : ids) {
    EXPECT_EQ(blobValue(back, id), 0.0) << id;
    EXPECT_EQ(instance->controller()->getParamNormalized(id), 0.0) << id;
  }
}

// A host's stream may return fewer bytes per read than asked: both halves read on until the
// blob is in. A blob one byte short is still refused and changes nothing.
TEST_F(ProcessorTest, StateArrivingInSmallPiecesLoadsOnBothHalves)
{
  auto *controller = instance->controller();
  auto controllerValues = [&] {
    std::vector<double> v;
    for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); ++id)
      v.push_back(controller->getParamNormalized(id));
    return v;
  };
  auto blob = stateOf(*instance);
  // Real values vary with the id, from 0.25 to about 0.68: id 1 gets 0.25 + 0.5 / 7 = 0.321. A
  // read that slips by one entry therefore gives visibly wrong values. Bypass, id 0, keeps its
  // default.
  for (uint32_t id = 1; id < uint32_t(parameterCount); ++id)
    setBlobValue(blob, id, isIntegerEntry(id) ? 1.0 : 0.25 + 0.5 * double(id % 7) / 7.0);
  const auto defaults = stateOf(*instance);
  const auto defaultValues = controllerValues();
  // What the blob gives when it arrives whole.
  ASSERT_EQ(instance->setState(blob), kResultOk);
  // The reference is what a whole load yields, not the blob itself, so the comparison isolates the
  // effect of arriving in pieces.
  const auto loaded = stateOf(*instance);
  const auto loadedValues = controllerValues();
  ASSERT_NE(loaded, defaults);

  for (int32 chunk : {1, 3, 7, 4096}) {
    for (tresult endResult : {kResultOk, kResultFalse}) {
      SCOPED_TRACE(chunk);
      SCOPED_TRACE(endResult);
      // Back to the defaults in every round; otherwise the values from the previous round would
      // hide a load that did nothing.
      ASSERT_EQ(instance->setState(defaults), kResultOk);
      ASSERT_EQ(controllerValues(), defaultValues);

      // Each half gets a stream of its own, since reading uses a stream up and the second reader
      // would find it at its end.
      TrickleStream cut(std::vector<char>(blob.begin(), blob.end() - 1), chunk, endResult);
      EXPECT_EQ(instance->component()->setState(&cut), kResultFalse);
      EXPECT_EQ(stateOf(*instance), defaults);
      TrickleStream cutToo(std::vector<char>(blob.begin(), blob.end() - 1), chunk, endResult);
      EXPECT_EQ(controller->setComponentState(&cutToo), kResultFalse);
      EXPECT_EQ(controllerValues(), defaultValues);

      TrickleStream whole(blob, chunk, endResult), wholeToo(blob, chunk, endResult);
      EXPECT_EQ(instance->component()->setState(&whole), kResultOk);
      EXPECT_EQ(stateOf(*instance), loaded);
      EXPECT_EQ(controller->setComponentState(&wholeToo), kResultOk);
      EXPECT_EQ(controllerValues(), loadedValues);
      if (chunk == 1) {
        // With one byte per read, a complete blob takes at least blobSize reads.
        EXPECT_GE(whole.reads, int(blobSize)); // the pieces really were small
      }
    }
  }
}

TEST_F(ProcessorTest, ShortOrDamagedBlobsChangeNothing)
{
  // Move every value off its default so that a partial read would show.
  auto full = stateOf(*instance);
  for (uint32_t id = 0; id < uint32_t(parameterCount); ++id)
    setBlobValue(full, id, isIntegerEntry(id) ? 1.0 : 0.37);
  ASSERT_EQ(instance->setState(full, false), kResultOk);
  const auto before = stateOf(*instance);

  std::vector<char> other(blobSize);
  for (size_t i = 0; i < other.size(); ++i) other[i] = char(i * 13);
  // The lengths cover an empty blob, cuts early on, a cut that drops the whole last 8-byte entry
  // (blobSize - 8) and one inside it (blobSize - 1).
  for (size_t length : {size_t(0), size_t(1), size_t(3), size_t(100), size_t(96), size_t(1000),
                        blobSize - 8, blobSize - 1}) {
    SCOPED_TRACE(length);
    std::vector<char> cut(other.begin(), other.begin() + std::ptrdiff_t(length));
    EXPECT_EQ(instance->setState(cut, false), kResultFalse);
    // The whole blob has to be in before a value is applied. Applying entries as they are read
    // would already have changed the first ones here.
    EXPECT_EQ(stateOf(*instance), before);
  }
}

TEST_F(ProcessorTest, RandomBlobsNeverCrashAndShortOnesNeverChangeValues)
{
  start(48000.0, 64);
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> length(0, blobSize + 64);
  for (int round = 0; round < 300; ++round) {
    // Every fifth round has exactly the right size, as a random length would seldom hit it. Longer
    // blobs, up to 64 bytes over, must load as well.
    std::vector<char> blob(round % 5 == 0 ? blobSize : length(random));
    for (auto &b : blob) b = char(byte(random));
    const auto before = stateOf(*instance);
    const tresult result = instance->setState(blob, false);
    const auto after = stateOf(*instance);
    ASSERT_EQ(after.size(), blobSize);
    if (blob.size() < blobSize) {
      ASSERT_EQ(result, kResultFalse) << blob.size();
      ASSERT_EQ(after, before) << blob.size();
    } else {
      ASSERT_EQ(result, kResultOk);
      // Whatever the bytes, every value is back within its bounds.
      for (uint32_t id = 0; id < uint32_t(parameterCount); ++id) {
        const double v = blobValue(after, id);
        if (!isIntegerEntry(id)) {
          // Written as a positive range check so that NaN fails it, since both comparisons are
          // then false.
          ASSERT_TRUE(v >= 0.0 && v <= 1.0) << id << " " << v;
        }
      }
    }
    // A block after each load stays finite.
    instance->noteOn(0, 48 + round % 40, 1.0f);
    ASSERT_EQ(instance->process(64), kResultOk);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(instance->left()[i])) << round;
  }
}

} // namespace
} // namespace VantrelTest
