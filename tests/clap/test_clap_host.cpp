// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP host against small plug-ins that each do one thing wrong (fakeclap.cpp): every bad
// answer is an error with one line or a fault the host keeps, never a crash; the one that does
// everything right gets its events in time order on an audio thread of its own, and its
// state, parameters, text, flushes and timers through the host's checks.
#include "claphost/claphost.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#if !defined(_WIN32)
  #include <unistd.h>
#endif

#ifndef FAKE_CLAP_DIR
  #error "FAKE_CLAP_DIR must name the folder of the built fake plug-ins"
#endif

namespace VantrelTest {
namespace {

using namespace Vantrel::ClapHost;
namespace fs = std::filesystem;

std::string fake(const std::string &name) { return std::string(FAKE_CLAP_DIR) + "/" + name; }

// Looks for a part of a line, so the host may put more words around the expected text without
// breaking a test.
bool holds(const std::vector<std::string> &lines, const std::string &text)
{
  for (const auto &l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

std::string joined(const std::vector<std::string> &lines)
{
  std::string all;
  for (const auto &l : lines) all += l + "\n";
  return all;
}

TEST(ClapHostBundle, AFileThatIsNoUsablePluginIsRefusedWithOneLine)
{
  const fs::path dir = fs::path(FAKE_CLAP_DIR) / "refused";
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the bundle is loaded from it.
  std::ofstream((dir / "text.clap").string()) << "not a library at all\n";
  struct Case {
    std::string path;
    const char *says;
  };
  const Case cases[] = {
    {(dir / "missing.clap").string(), "no CLAP plug-in file at"},
    {(dir / "text.clap").string(), "text.clap"},
    {fake("fakeclap-old.clap"), "is made for CLAP 0.9, not 1.x"},
    {fake("fakeclap-noinit.clap"), "the plug-in refused to initialise"},
    {fake("fakeclap-nofactory.clap"), "has no plug-in factory"},
    {fake("fakeclap-nodeinit.clap"), "its clap_entry lacks a function"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    // Fresh for each case, so a message left by an earlier one cannot satisfy the checks.
    std::string error;
    EXPECT_EQ(Bundle::load(c.path, error), nullptr);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Each test loads the bundle anew. Instances live in the test bodies and so are destroyed before
// the fixture's bundle, which matters because destroying one runs the plug-in's own code.
class ClapHostFake : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    bundle = Bundle::load(fake("fakeclap.clap"), error);
    // A fatal failure here makes GoogleTest skip the test body, so the tests may use bundle
    // without checking it.
    ASSERT_NE(bundle, nullptr) << error;
  }
  std::unique_ptr<Instance> make(const std::string &id)
  {
    std::string error;
    auto instance = Instance::create(*bundle, id, error);
    // Not fatal, so a failed creation is reported but null is still returned to the test.
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }
  std::unique_ptr<Bundle> bundle;
};

TEST_F(ClapHostFake, TheFactoryIsReadAsItDescribesItself)
{
  // A lower bound, so that adding a plug-in to the fake factory does not break this test.
  ASSERT_GE(bundle->plugins().size(), 10u);
  EXPECT_EQ(bundle->plugins().front().id, "fake.echo");
  EXPECT_EQ(bundle->plugins().front().vendor, "test");
  EXPECT_EQ(bundle->plugins().front().features, std::vector<std::string>{"instrument"});
  std::string error;
  EXPECT_EQ(Instance::create(*bundle, "fake.nothing-of-this-name", error), nullptr);
  EXPECT_NE(error.find("holds no plug-in fake.nothing-of-this-name"), std::string::npos) << error;
  // The id exists here, unlike the one above, and the failure comes from the plug-in's init. The
  // two errors have to stay distinct.
  EXPECT_EQ(Instance::create(*bundle, "fake.no-init", error), nullptr);
  EXPECT_NE(error.find("refused to initialise"), std::string::npos) << error;
}

TEST_F(ClapHostFake, BadAnswersAreErrorsNotCrashes)
{
  struct Case {
    const char *id;
    const char *says;
  };
  // These three can be created without trouble; the bad answer shows only when the host activates
  // them.
  const Case activation[] = {
    {"fake.many-ports", "lists 1000 audio ports"},
    {"fake.no-channels", "audio port 0 has 0 channels"},
    {"fake.no-activate", "refused to activate"},
  };
  for (const auto &c : activation) {
    SCOPED_TRACE(c.id);
    auto instance = make(c.id);
    ASSERT_NE(instance, nullptr);
    std::string error;
    EXPECT_FALSE(instance->activate(48000.0, 1, 64, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(instance->isActive());
    // A failed activation must leave the instance unable to process, not half started.
    EXPECT_FALSE(instance->process(64, error));
  }

  auto badParams = make("fake.bad-params");
  std::vector<ParamInfo> infos;
  std::string error;
  // The fake gives its first parameter a maximum that is not a number, which is the error expected
  // here.
  EXPECT_FALSE(badParams->paramInfos(infos, error));
  EXPECT_NE(error.find("no finite range"), std::string::npos) << error;

  // An extension with a function missing is taken as none, and said.
  auto half = make("fake.half-params");
  EXPECT_EQ(half->params(), nullptr);
  EXPECT_TRUE(holds(half->faults(), "clap.params offered with a function missing"))
    << joined(half->faults());
  // With the whole table dropped there is nothing to list, although the fake's count and info
  // functions are there.
  EXPECT_FALSE(half->paramInfos(infos, error));

  auto failing = make("fake.process-error");
  ASSERT_TRUE(failing->activate(48000.0, 1, 64, error)) << error;
  EXPECT_FALSE(failing->process(64, error));
  EXPECT_NE(error.find("failed to process"), std::string::npos) << error;

  // Output events the format cannot hold are refused, and said.
  auto events = make("fake.bad-events");
  ASSERT_TRUE(events->activate(48000.0, 1, 64, error)) << error;
  // The block itself succeeds: a refused push is kept as a fault and does not fail process.
  ASSERT_TRUE(events->process(64, error)) << error;
  EXPECT_TRUE(events->outputEvents().empty());
  EXPECT_TRUE(holds(events->faults(), "try_push with an event of an impossible size"))
    << joined(events->faults());
  EXPECT_TRUE(holds(events->faults(), "try_push with no event")) << joined(events->faults());
}

TEST_F(ClapHostFake, EventsReachTheAudioThreadInTimeOrderAndComeBack)
{
  auto echo = make("fake.echo");
  ASSERT_NE(echo, nullptr);
  std::string error;
  ASSERT_TRUE(echo->activate(48000.0, 1, 64, error)) << error;
  // Out of order as given: the host sorts them, keeping the order of equal times.
  ASSERT_TRUE(echo->noteOn(40, 60, 0.75, 5));
  ASSERT_TRUE(echo->noteOn(10, 62, 0.25, 6));
  ASSERT_TRUE(echo->midi(20, 0xb1, 7, 90));
  // Shares frame 20 with the MIDI event. It adds nothing to that frame but sets the gain, which
  // the fake adds to the last frame of the block.
  ASSERT_TRUE(echo->paramValueEvent(20, 7, 0.125));
  ASSERT_TRUE(echo->noteOn(500, 64, 0.5, 7)); // past the block: its last frame
  ASSERT_TRUE(echo->process(64, error)) << error;
  const float *l = echo->left();
  const float *r = echo->right();
  EXPECT_FLOAT_EQ(l[10], 0.25f);
  EXPECT_FLOAT_EQ(r[10], 6.0f);
  EXPECT_FLOAT_EQ(l[40], 0.75f);
  EXPECT_FLOAT_EQ(r[40], 5.0f);
  // The fake packs the three MIDI bytes into one sample, 177007.09 here.
  EXPECT_FLOAT_EQ(l[20], 0xb1 * 1000.0f + 7.0f + 0.09f);
  // Frame 500 is moved to 63, the last of 64 frames. There the note's velocity 0.5 meets the gain
  // of 0.125 set at frame 20.
  EXPECT_FLOAT_EQ(l[63], 0.5f + 0.125f);
  // Five events went in, but the fake sends back parameter values only, so one comes out.
  ASSERT_EQ(echo->outputEvents().size(), 1u);
  EXPECT_EQ(echo->outputEvents()[0].header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(echo->outputEvents()[0].paramId, 7u);
  EXPECT_EQ(echo->outputEvents()[0].value, 0.125);
  EXPECT_EQ(echo->queuedEvents(), 0u);
  // The next block starts clean.
  ASSERT_TRUE(echo->process(64, error)) << error;
  EXPECT_EQ(echo->left()[10], 0.0f);
  EXPECT_TRUE(echo->outputEvents().empty());

  // Flushed on the audio thread while active, on the main thread when not.
  ASSERT_TRUE(echo->paramValueEvent(0, 9, 3.0));
  ASSERT_TRUE(echo->flushParams());
  ASSERT_EQ(echo->outputEvents().size(), 1u);
  EXPECT_EQ(echo->outputEvents()[0].paramId, 9u);
  echo->deactivate();
  ASSERT_TRUE(echo->paramValueEvent(0, 7, 0.25));
  ASSERT_TRUE(echo->flushParams());
  double value = 0;
  ASSERT_TRUE(echo->paramValue(7, value));
  EXPECT_EQ(value, 0.25);
  ASSERT_TRUE(echo->paramValue(9, value));
  // Set by the flush before deactivate, so the value has to outlive the deactivation.
  EXPECT_EQ(value, 3.0);

  // Every call came on the thread the format names: the plug-in checked each through the
  // host's thread check (its state's last byte), and the host saw nothing wrong.
  std::vector<uint8_t> state;
  ASSERT_TRUE(echo->saveState(state, error)) << error;
  ASSERT_EQ(state.size(), 17u);
  EXPECT_EQ(state[16], 0);
  // Shows that the zero flag above was earned: the plug-in really did ask the host which thread it
  // was on.
  EXPECT_GT(echo->calls().threadChecks.load(), 10u);
  ASSERT_EQ(echo->logLines().size(), 1u);
  EXPECT_EQ(echo->logLines()[0].message, "echo ready");
  EXPECT_EQ(echo->logLines()[0].severity, CLAP_LOG_INFO);
  EXPECT_TRUE(echo->faults().empty()) << joined(echo->faults());
}

TEST_F(ClapHostFake, ARestartAskedForIsDoneOnTheMainThreadsTurn)
{
  auto echo = make("fake.echo");
  std::string error;
  ASSERT_TRUE(echo->activate(44100.0, 1, 64, error)) << error;
  // 4.0 is the one step value at which the fake asks for a restart.
  ASSERT_TRUE(echo->paramValueEvent(0, 9, 4.0));
  ASSERT_TRUE(echo->process(64, error)) << error;
  EXPECT_EQ(echo->calls().requestRestart.load(), 1u);
  double activations = 0;
  ASSERT_TRUE(echo->paramValue(13, activations));
  // The request has only been noted so far. The activation count moves to 2 when idle runs on the
  // main thread.
  EXPECT_EQ(activations, 1.0);
  echo->idle();
  ASSERT_TRUE(echo->paramValue(13, activations));
  EXPECT_EQ(activations, 2.0);
  EXPECT_TRUE(echo->isActive());
  // No event is queued for this block, so no new request is made and the next idle must leave the
  // count at 2.
  ASSERT_TRUE(echo->process(64, error)) << error;
  echo->idle();
  ASSERT_TRUE(echo->paramValue(13, activations));
  EXPECT_EQ(activations, 2.0) << "restarted without being asked";
  EXPECT_TRUE(echo->faults().empty()) << joined(echo->faults());
}

TEST_F(ClapHostFake, CallsOnTheWrongThreadAreFaults)
{
  auto rude = make("fake.rude");
  std::string error;
  ASSERT_TRUE(rude->activate(48000.0, 1, 64, error)) << error;
  ASSERT_TRUE(rude->process(64, error)) << error;
  // A copy taken before idle. The fault that idle causes is looked for in a new call to faults()
  // below.
  const auto faults = rude->faults();
  EXPECT_TRUE(holds(faults, "clap_host_params.rescan off the main thread")) << joined(faults);
  EXPECT_TRUE(holds(faults, "clap_host_params.request_flush on the audio thread"))
    << joined(faults);
  EXPECT_TRUE(holds(faults, "clap_host_state.mark_dirty off the main thread")) << joined(faults);
  EXPECT_TRUE(holds(faults, "clap_host_log.log without a message")) << joined(faults);
  // A call at fault is still counted, so these counters tell what the plug-in tried, not what the
  // host accepted.
  EXPECT_EQ(rude->calls().paramsRescan.load(), 1u);
  EXPECT_EQ(rude->calls().markDirty.load(), 1u);
  // The block's event list from a thread of the plug-in's own, and after the block, in the
  // callback it asked for: refused, and said.
  EXPECT_TRUE(holds(faults, "clap_output_events.try_push off the audio thread")) << joined(faults);
  EXPECT_TRUE(rude->outputEvents().empty());
  EXPECT_EQ(rude->calls().requestCallback.load(), 1u);
  // Runs the callback the plug-in asked for in process, which pushes into the output list it kept
  // from that block.
  rude->idle();
  EXPECT_TRUE(holds(rude->faults(), "clap_output_events.try_push outside process and flush"))
    << joined(rude->faults());

  // The host's own user is held to it too.
  auto echo = make("fake.echo");
  std::thread other([&] {
    std::vector<uint8_t> state;
    std::string e;
    EXPECT_FALSE(echo->saveState(state, e));
  });
  // The join comes before the faults are read, so the other thread has finished adding to them.
  other.join();
  EXPECT_TRUE(holds(echo->faults(), "saveState called by the host's user off the main thread"))
    << joined(echo->faults());
}

TEST_F(ClapHostFake, StatesGoBothWaysAndAnEndlessOneIsStopped)
{
  auto echo = make("fake.echo");
  std::string error;
  std::vector<uint8_t> state;
  ASSERT_TRUE(echo->paramValueEvent(0, 7, 0.875));
  ASSERT_TRUE(echo->flushParams());
  ASSERT_TRUE(echo->saveState(state, error)) << error;
  auto other = make("fake.echo");
  ASSERT_TRUE(other->loadState(state, error)) << error;
  // The host has to hand over all 17 bytes, no fewer.
  EXPECT_EQ(other->lastStateRead(), state.size());
  double value = 0;
  ASSERT_TRUE(other->paramValue(7, value));
  EXPECT_EQ(value, 0.875);
  // Short and long are refused by the plug-in, and the host says so.
  for (size_t size : {size_t(0), size_t(16), size_t(18)}) {
    // 0 and 16 bytes run out inside the plug-in's read loop; 18 leaves one byte over after it.
    std::vector<uint8_t> bytes(size, 1);
    EXPECT_FALSE(other->loadState(bytes, error)) << size;
    EXPECT_NE(error.find("refused the state"), std::string::npos) << error;
  }
  // The fake stores values only once the length has proved right, so three refusals leave 0.875
  // untouched.
  ASSERT_TRUE(other->paramValue(7, value));
  EXPECT_EQ(value, 0.875);

  auto endless = make("fake.endless-state");
  // The third argument is the limit in bytes, 2 to the power of 20, which is the 1048576 in the
  // message.
  EXPECT_FALSE(endless->saveState(state, error, 1u << 20));
  EXPECT_NE(error.find("wrote more than 1048576 bytes"), std::string::npos) << error;
  // The vector still held the 17 bytes saved earlier, so this also shows that a failed save clears
  // it.
  EXPECT_TRUE(state.empty());
}

TEST_F(ClapHostFake, TextAndNamesAreReadNoFurtherThanTheirRoom)
{
  auto echo = make("fake.echo");
  std::vector<ParamInfo> infos;
  std::string error;
  ASSERT_TRUE(echo->paramInfos(infos, error)) << error;
  ASSERT_EQ(infos.size(), 2u);
  // The fake fills the whole field and writes no NUL, so the host has to take the length from the
  // field's size.
  EXPECT_EQ(infos[0].name, std::string(CLAP_NAME_SIZE, 'g'));
  EXPECT_EQ(infos[1].flags & CLAP_PARAM_IS_STEPPED, uint32_t(CLAP_PARAM_IS_STEPPED));
  EXPECT_EQ(infos[1].maxValue, 4.0);
  std::string text;
  ASSERT_TRUE(echo->valueToText(7, 1.0, text));
  // The fake fills the buffer with '9', as int(1.0 * 9.0) is 9. The text is one character short of
  // twice CLAP_NAME_SIZE.
  EXPECT_EQ(text, std::string(CLAP_NAME_SIZE * 2 - 1, '9'));
  double value = 0;
  ASSERT_TRUE(echo->textToValue(7, "3", value));
  EXPECT_DOUBLE_EQ(value, 3.0 / 9.0);
  EXPECT_FALSE(echo->textToValue(9, "3", value));
}

TEST_F(ClapHostFake, TimersFireOnTheMainThread)
{
  auto timed = make("fake.timer");
  ASSERT_EQ(timed->timers().size(), 1u);
  EXPECT_EQ(timed->timers()[0].periodMs, 1u);
  for (int i = 0; i < 5; ++i) timed->idle(2);
  // Longer than the 1 ms period, so the timer is due again by the next idle.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  timed->idle();
  double calls = 0;
  ASSERT_TRUE(timed->paramValue(9, calls));
  // For this plug-in parameter 9 is the number of timer calls. It is a lower bound because the
  // exact number depends on how the machine schedules the test.
  EXPECT_GE(calls, 5.0);
  EXPECT_TRUE(timed->faults().empty()) << joined(timed->faults());
}

#if !defined(_WIN32)
TEST_F(ClapHostFake, AReadyFileDescriptorIsHandedToThePluginOnTheMainThread)
{
  auto watched = make("fake.timer");
  ASSERT_EQ(watched->fds().size(), 1u);
  EXPECT_EQ(watched->fds()[0].flags, uint32_t(CLAP_POSIX_FD_READ));
  // Both start at -1, a value the fake would not report here, so an untouched variable cannot pass
  // for an answer.
  double writeEnd = -1, calls = -1;
  ASSERT_TRUE(watched->paramValue(11, writeEnd));
  watched->idle();
  ASSERT_TRUE(watched->paramValue(12, calls));
  EXPECT_EQ(calls, 0.0) << "nothing was ready";
  ASSERT_EQ(::write(int(writeEnd), "xy", 2), 2);
  // Two bytes need two calls, as the plug-in reads one at a time. The spare rounds show that the
  // count stops at 2 once the pipe is empty.
  for (int i = 0; i < 4; ++i) watched->idle(5);
  ASSERT_TRUE(watched->paramValue(12, calls));
  EXPECT_EQ(calls, 2.0);
  EXPECT_TRUE(watched->faults().empty()) << joined(watched->faults());
  // The plug-in ends its watch as it goes.
  watched.reset();
}
#endif

} // namespace
} // namespace VantrelTest
