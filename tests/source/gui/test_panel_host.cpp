// SPDX-License-Identifier: GPL-3.0-or-later
// The panel of the built module, driven through our host: a drag on a knob travels through
// the controller and the host to the processor's next block and into the sound; automation
// from the host's side travels back onto the panel.
#include "hostfixture.hpp"
#include "tests/support/offscreenview.hpp"
#include "source/parameter.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "tests/support/environment.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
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
  panel.drag(140, 60, 35);               // "Output [dB]", 25 pixels up

  const double moved = played->controller()->getParamNormalized(gainId);
  EXPECT_NEAR(moved, 0.5 + 25 * 0.002, 1e-6);
  std::vector<EditRecord::Kind> kinds;
  double performed = -1;
  for (const auto &r : played->componentHandler().records()) {
    EXPECT_EQ(r.id, gainId);
    if (kinds.empty() || kinds.back() != r.kind) kinds.push_back(r.kind);
    if (r.kind == EditRecord::Kind::perform) performed = r.value;
  }
  EXPECT_EQ(kinds,
            (std::vector<EditRecord::Kind>{EditRecord::Kind::begin, EditRecord::Kind::perform,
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

bool near(uint32_t a, uint32_t b, int tolerance)
{
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > tolerance) return false;
  return true;
}

TEST_F(PanelHostTest, AtEveryScaleFactorThePanelIsDrawnLargerAndDragsAlike)
{
  auto plain = createInstance(*module);
  ASSERT_TRUE(plain);
  OffscreenView reference(plain->controller(), loop, 1.0);
  ASSERT_EQ(reference.w, width);
  ASSERT_EQ(reference.h, height);

  for (double f : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(f);
    auto instance = createInstance(*module);
    ASSERT_TRUE(instance);
    const int resizesBefore = loop.resizeCount;
    OffscreenView scaled(instance->controller(), loop, f);
    EXPECT_EQ(scaled.w, int(std::lround(width * f)));
    EXPECT_EQ(scaled.h, int(std::lround(height * f)));
    // Set before the view was attached: the host reads the size, nothing is asked of it.
    EXPECT_EQ(loop.resizeCount, resizesBefore);

    // The same picture: each panel pixel's middle, in the larger image, matches the 1x pixel
    // or one of its neighbours (glyphs are hinted for their size, so their edges may move by a
    // pixel).
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = scaled.at(int((x + 0.5) * f), int((y + 0.5) * f));
        bool matched = false;
        for (int dy = -1; dy <= 1 && !matched; ++dy)
          for (int dx = -1; dx <= 1 && !matched; ++dx) {
            const int rx = std::clamp(x + dx, 0, width - 1), ry = std::clamp(y + dy, 0, height - 1);
            matched = near(p, reference.at(rx, ry), 64);
          }
        differing += !matched;
      }
    std::printf("scale %.1f: %d of %d panel pixels differ from the 1x panel\n", f, differing,
                width * height);
    if (f == 1.0) EXPECT_EQ(differing, 0);
    else EXPECT_LT(differing, width * height / 500);
    // Drawn at the factor, not zoomed: at 2x the glyph edges have detail inside each 2x2
    // block, which a pixel zoom of the 1x image would never have.
    if (f == 2.0) {
      int detailed = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint32_t a = scaled.at(2 * x, 2 * y);
          detailed += a != scaled.at(2 * x + 1, 2 * y) || a != scaled.at(2 * x, 2 * y + 1)
            || a != scaled.at(2 * x + 1, 2 * y + 1);
        }
      std::printf("scale 2.0: %d of %d blocks with detail of their own\n", detailed,
                  width * height);
      EXPECT_GT(detailed, 5000);
    }

    // A drag of 25 panel pixels up "Output [dB]", given in device pixels.
    using T = Vst::OffscreenTarget;
    scaled.pointer(T::pointerDown, 140 * f, 60 * f, 1);
    scaled.pointer(T::pointerMove, 140 * f, 47.5 * f, 1);
    scaled.pointer(T::pointerMove, 140 * f, 35 * f, 1);
    scaled.pointer(T::pointerUp, 140 * f, 35 * f, 0);
    EXPECT_NEAR(instance->controller()->getParamNormalized(gainId), 0.5 + 25 * 0.002, 1e-6);
  }
}

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string &path)
{
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return {0, 0};
  unsigned char head[24] = {};
  const size_t n = std::fread(head, 1, sizeof(head), file);
  std::fclose(file);
  const unsigned char magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n != sizeof(head) || std::memcmp(head, magic, 8) != 0
      || std::memcmp(head + 12, "IHDR", 4) != 0)
    return {0, 0};
  auto be = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8
      | uint32_t(head[at + 3]);
  };
  return {be(16), be(20)};
}

TEST_F(PanelHostTest, TheBundleCarriesHostSnapshotsNamedByTheProcessorClass)
{
  std::string cid;
  for (int32 i = 0; i < module->factory()->countClasses(); ++i) {
    PClassInfo info{};
    ASSERT_EQ(module->factory()->getClassInfo(i, &info), kResultOk);
    if (std::string(info.category) != kVstAudioEffectClass) continue;
    char8 text[33] = {};
    FUID::fromTUID(info.cid).toString(text);
    cid = text;
  }
  ASSERT_EQ(cid.size(), 32u);
  // <bundle>/Contents/<architecture>/<module>
  std::string contents = VANTREL_PLUGIN_PATH;
  for (int up = 0; up < 2; ++up) contents = contents.substr(0, contents.rfind('/'));
  const std::string dir = contents + "/Resources/Snapshots/" + cid;
  EXPECT_EQ(pngSize(dir + "_snapshot.png"), std::make_pair(1082u, 740u));
  EXPECT_EQ(pngSize(dir + "_snapshot_2.0x.png"), std::make_pair(2164u, 1480u));
}

TEST_F(PanelHostTest, ScaleFactorsOutOfReachAreLimitedAndNonsenseRefused)
{
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  IPlugView *view = instance->controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  IPlugViewContentScaleSupport *scaling = nullptr;
  ASSERT_EQ(
    view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void **>(&scaling)),
    kResultOk);
  struct Case {
    float factor;
    tresult result;
    int width;
  };
  const Case cases[] = {
    {2.0f, kResultOk, 2164},
    {std::nanf(""), kInvalidArgument, 2164}, // nothing changes
    {0.0f, kInvalidArgument, 2164},
    {-1.0f, kInvalidArgument, 2164},
    {INFINITY, kInvalidArgument, 2164},
    {100.0f, kResultOk, 4 * 1082},
    {0.01f, kResultOk, 541},
    {1.25f, kResultOk, 1353}, // 1352.5 rounds up
    {1.0f, kResultOk, 1082},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(scaling->setContentScaleFactor(c.factor), c.result);
    ViewRect size;
    view->getSize(&size);
    EXPECT_EQ(size.getWidth(), c.width);
  }
  scaling->release();
  view->release();
}

} // namespace
} // namespace VantrelTest
