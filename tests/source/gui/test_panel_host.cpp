// SPDX-License-Identifier: GPL-3.0-or-later
// The panel of the built module, driven through our host: a drag on a knob travels through
// the controller and the host to the processor's next block and into the sound; automation
// from the host's side travels back onto the panel.
#include "hostfixture.hpp"
#include "offscreenview.hpp"
#include "source/parameter.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "tests/support/environment.hpp"

#include <chrono>
#include <cstdlib>
#include <vector>

namespace VantrelTest {
namespace {

using namespace std::chrono_literals;
using Vantrel::Host::EditRecord;
using Vantrel::Host::RunLoop;

constexpr Vst::ParamID gainId = Synth::ParameterID::gain;

struct PanelHostTest : ::testing::Test {
  void SetUp() override
  {
    VantrelTest::setEnvironment("AppData", "/nonexistent-vantrel-style");
    module = loadModule();
    ASSERT_TRUE(module);
  }
  std::unique_ptr<PluginModule> module;
  RunLoop loop;
};

std::vector<float> render(PluginInstance &instance, int blocks, int32 blockSize)
{
  std::vector<float> out;
  renderBlocks(instance, blocks, blockSize, &out);
  return out;
}

double rms(const std::vector<float> &x, size_t from)
{
  double sum = 0;
  for (size_t i = from; i < x.size(); ++i) sum += double(x[i]) * double(x[i]);
  return x.size() > from ? std::sqrt(sum / double(x.size() - from)) : 0.0;
}

TEST_F(PanelHostTest, ADragOnTheOutputKnobReachesTheNextBlockAndTheSound)
{
  constexpr int32 block = 256;
  auto played = createInstance(*module);
  auto reference = createInstance(*module); // the same note, untouched
  ASSERT_TRUE(played && reference);
  ASSERT_EQ(played->start(48000, block), kResultOk);
  ASSERT_EQ(reference->start(48000, block), kResultOk);
  played->noteOn(0, 60, 1.0f);
  reference->noteOn(0, 60, 1.0f);
  const auto before = render(*played, 8, block);
  ASSERT_EQ(before, render(*reference, 8, block)); // two instances play alike
  ASSERT_GT(rms(before, 0), 1e-4);

  played->componentHandler().clearRecords();
  OffscreenView panel(played->controller(), loop);
  EXPECT_FALSE(panel.target.pointer(&panel.target, 7, 140, 60, 1, 0)); // no such kind: ignored
  EXPECT_FALSE(panel.target.pointer(&panel.target, Vst::OffscreenTarget::pointerDown, 540, 320, 1,
                                    0)); // nothing there
  panel.drag(140, 60, 35); // "Output [dB]", 25 pixels up

  const double moved = played->controller()->getParamNormalized(gainId);
  EXPECT_NEAR(moved, 0.5 + 25 * 0.002, 1e-6);
  std::vector<EditRecord::Kind> kinds;
  double performed = -1;
  for (const auto &r : played->componentHandler().records()) {
    EXPECT_EQ(r.id, gainId);
    if (kinds.empty() || kinds.back() != r.kind) kinds.push_back(r.kind);
    if (r.kind == EditRecord::Kind::perform) performed = r.value;
  }
  EXPECT_EQ(kinds, (std::vector<EditRecord::Kind>{EditRecord::Kind::begin, EditRecord::Kind::perform,
                                                  EditRecord::Kind::end}));
  EXPECT_EQ(performed, moved);

  // Nothing reaches the processor before its next block; the block applies it.
  EXPECT_EQ(blobValue(stateOf(*played), gainId), 0.5);
  const auto after = render(*played, 1, block);
  EXPECT_EQ(blobValue(stateOf(*played), gainId), moved);
  const auto referenceAfter = render(*reference, 1, block);
  EXPECT_TRUE(after != referenceAfter) << "the dragged gain changed nothing";

  // Once the gain has glided there, the sound is louder by exactly the knob's decibels.
  const auto louder = render(*played, 40, block);
  const auto plain = render(*reference, 40, block);
  const size_t settled = 20 * size_t(block);
  const double expected = Synth::Scales::gain.map(moved) / Synth::Scales::gain.map(0.5);
  EXPECT_NEAR(expected, std::pow(10.0, 6.0 / 20.0), 1e-3); // +6 dB
  ASSERT_GT(rms(plain, settled), 1e-5);
  EXPECT_NEAR(rms(louder, settled) / rms(plain, settled), expected, expected * 1e-3);
}

TEST_F(PanelHostTest, AutomationFromTheHostRedrawsTheKnobText)
{
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  const int knob[] = {100, 50, 180, 70}; // "Output [dB]"
  OffscreenView panel(instance->controller(), loop);
  const auto atDefault = panel.region(knob[0], knob[1], knob[2], knob[3]);

  ASSERT_EQ(instance->controller()->setParamNormalized(gainId, 0.75), kResultOk);
  panel.redraw();
  const auto automated = panel.region(knob[0], knob[1], knob[2], knob[3]);
  EXPECT_NE(automated, atDefault);
  // Only the knob changed: its neighbours are drawn as before.
  {
    OffscreenView fresh(instance->controller(), loop); // opened at the automated value
    EXPECT_EQ(fresh.region(knob[0], knob[1], knob[2], knob[3]), automated);
    EXPECT_EQ(fresh.region(0, 0, width, 45), panel.region(0, 0, width, 45));
    EXPECT_EQ(fresh.region(0, 75, width, height), panel.region(0, 75, width, height));
  }

  ASSERT_EQ(instance->controller()->setParamNormalized(gainId, 0.5), kResultOk);
  panel.redraw();
  EXPECT_EQ(panel.region(knob[0], knob[1], knob[2], knob[3]), atDefault);
}

} // namespace
} // namespace VantrelTest
