// SPDX-License-Identifier: GPL-3.0-or-later
// State blobs are the same bytes on every platform: the Linux and the Windows module both
// produce the recorded blobs (tests/host/states) and load them back unchanged, so a project
// saved on one loads on the other. On a mismatch the blob this build made is written next to
// the test program for a look.
#include "hostfixture.hpp"

#include <fstream>
#include <iterator>

#ifndef VANTREL_STATE_DIR
  #error "VANTREL_STATE_DIR must name the folder of recorded blobs"
#endif

namespace VantrelTest {
namespace {

std::vector<char> readBlob(const std::string &name)
{
  std::ifstream in(std::string(VANTREL_STATE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expectRecorded(const std::vector<char> &made, const std::string &name)
{
  const auto recorded = readBlob(name);
  EXPECT_EQ(made.size(), recorded.size()) << name;
  if (made == recorded) return;
  ADD_FAILURE() << "state differs from " << name << "; this build's blob is in made-" << name;
  std::ofstream("made-" + name, std::ios::binary).write(made.data(), std::streamsize(made.size()));
}

// Every parameter moved through the host, off its default: a fixed spread over 0..1.
void editEveryParameter(PluginInstance &instance)
{
  for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); ++id)
    instance.queueParameter(id, id == 0 ? 0.0 : double((id * 37) % 101) / 100.0);
}

using StateFileTest = HostTest;

TEST_F(StateFileTest, DefaultAndEditedStatesAreTheRecordedBytes)
{
  expectRecorded(stateOf(*instance), "default.vstate");

  start(48000.0, 64);
  editEveryParameter(*instance);
  ASSERT_EQ(instance->process(64), kResultOk);
  expectRecorded(stateOf(*instance), "edited.vstate");
}

TEST_F(StateFileTest, RecordedStateLoadsIntoProcessorAndController)
{
  const auto recorded = readBlob("edited.vstate");
  ASSERT_EQ(recorded.size(), blobSize);
  ASSERT_EQ(instance->setState(recorded), kResultOk);

  // A value may come back one rounding step away (through its scale), never further.
  const auto back = stateOf(*instance);
  auto *controller = instance->controller();
  for (Vst::ParamID id = 0; id < Vst::ParamID(parameterCount); ++id) {
    EXPECT_NEAR(blobValue(back, id), blobValue(recorded, id), 1e-12) << id;
    const double expected = isIntegerEntry(id)
      ? controller->plainParamToNormalized(id, blobValue(recorded, id))
      : blobValue(recorded, id);
    EXPECT_NEAR(controller->getParamNormalized(id), expected, 1e-12) << id;
  }

  // And it renders.
  start(48000.0, 256);
  instance->noteOn(0, 60, 1.0f);
  const auto signal = renderBlocks(*instance, 8, 256);
  EXPECT_TRUE(signal.finite);
}

} // namespace
} // namespace VantrelTest
