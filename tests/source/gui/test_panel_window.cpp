// SPDX-License-Identifier: GPL-3.0-or-later
// The whole panel of the built module in a real X11 window: it looks like the offscreen
// drawing, the name label opens the credits, a key over a bar box edits the bars, and a slow
// drag moves whole-number knobs under a host that echoes each edit rounded.
#include "hostfixture.hpp"
#include "source/parameter.hpp"
#include "tests/support/echohost.hpp"
#include "tests/support/offscreenview.hpp"
#include "tests/support/x11editor.hpp"

#include <cstdio>

namespace VantrelTest {
namespace {

constexpr Vst::ParamID waveFirst = Synth::ParameterID::modEnvelopeWavetable0;
constexpr Vst::ParamID waveCount = 128;

using PanelWindow = X11Session;

TEST_F(PanelWindow, LooksLikeOffscreenOpensTheCreditsAndTakesKeysOverABarBox)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  auto *controller = instance->controller();

  const xcb_window_t parent = makeParent();
  IPlugView *view = attach(controller, parent);
  ASSERT_NE(view, nullptr);
  const xcb_window_t editorWindow = shownEditor(parent);
  ASSERT_NE(editorWindow, 0u);
  loop.pump(400ms);

  auto settledShot = [&](Image &shot) {
    loop.pump(300ms);
    return screenshot(server.display, shot);
  };
  const int allowed = width * height / 200; // antialiased text edges

  // 1. The panel as drawn offscreen.
  Image panelShot;
  ASSERT_TRUE(settledShot(panelShot));
  ASSERT_GE(panelShot.width, width);
  ASSERT_GE(panelShot.height, height);
  {
    OffscreenView reference(controller, loop);
    const int differing = differingPixels(
      panelShot, [&](int x, int y) { return reference.at(x, y); }, width, height);
    std::printf("panel: %d of %d pixels differ from the offscreen drawing\n", differing,
                width * height);
    EXPECT_LT(differing, allowed);
  }

  // 2. A click on the name label opens the credits, as it does offscreen.
  sendButton(c, screen->root, editorWindow, true, 100, 700);
  sendButton(c, screen->root, editorWindow, false, 100, 700);
  Image creditShot;
  ASSERT_TRUE(settledShot(creditShot));
  {
    OffscreenView reference(controller, loop);
    reference.click(100, 700);
    const int differing = differingPixels(
      creditShot, [&](int x, int y) { return reference.at(x, y); }, width, height);
    std::printf("credits: %d pixels differ from the offscreen drawing\n", differing);
    EXPECT_LT(differing, allowed);
  }
  const int changedByCredits = differingPixels(
    creditShot, [&](int x, int y) { return panelShot.at(x, y); }, width, height);
  EXPECT_GT(changedByCredits, width * height / 20) << "the overlay did not appear";

  // A plain click on the overlay closes it again.
  sendButton(c, screen->root, editorWindow, true, 540, 400);
  sendButton(c, screen->root, editorWindow, false, 540, 400);
  Image closedShot;
  ASSERT_TRUE(settledShot(closedShot));
  EXPECT_LT(differingPixels(
              closedShot, [&](int x, int y) { return panelShot.at(x, y); }, width, height),
            allowed);

  // 3. A press in the envelope wave gives it the keys (and sets its first bar); then "i"
  // there inverts every bar.
  sendMotion(c, screen->root, editorWindow, 552, 300);
  sendButton(c, screen->root, editorWindow, true, 552, 300);
  sendButton(c, screen->root, editorWindow, false, 552, 300);
  loop.pump(2000ms, [&] { return controller->getParamNormalized(waveFirst) != 1.0; });
  ASSERT_NE(controller->getParamNormalized(waveFirst), 1.0) << "the press set no bar";
  Image pressedShot;
  ASSERT_TRUE(settledShot(pressedShot));
  std::vector<double> wave(waveCount);
  for (Vst::ParamID i = 0; i < waveCount; ++i)
    wave[i] = controller->getParamNormalized(waveFirst + i);
  const xcb_keycode_t keyI = keycodeOf(c, 'i');
  ASSERT_NE(keyI, 0) << "the server's keymap has no plain i";
  instance->componentHandler().clearRecords();
  sendKey(c, screen->root, editorWindow, true, keyI, 552, 300);
  sendKey(c, screen->root, editorWindow, false, keyI, 552, 300);
  loop.pump(2000ms, [&] { return controller->getParamNormalized(waveFirst) != wave[0]; });
  int changedBars = 0;
  for (Vst::ParamID i = 0; i < waveCount; ++i)
    changedBars += controller->getParamNormalized(waveFirst + i) != wave[i];
  EXPECT_GE(changedBars, int(waveCount) - 1); // all but a bar at half height
  bool performedOnWave = false;
  for (const auto &r : instance->componentHandler().records())
    if (r.kind == Vantrel::Host::EditRecord::Kind::perform && r.id >= waveFirst
        && r.id < waveFirst + waveCount)
      performedOnWave = true;
  EXPECT_TRUE(performedOnWave);
  Image editedShot;
  ASSERT_TRUE(settledShot(editedShot));
  const int boxChanged = differingPixels(
    editedShot, [&](int x, int y) { return pressedShot.at(x, y); }, width, height);
  EXPECT_GT(boxChanged, 512 * 170 / 10) << "the bar box was not redrawn";
  {
    OffscreenView reference(controller, loop); // opened at the edited values
    EXPECT_LT(differingPixels(
                editedShot, [&](int x, int y) { return reference.at(x, y); }, width, height),
              allowed + 512 * 170 / 20); // the live box also shows the pointer's bar
  }

  EXPECT_EQ(view->removed(), kResultOk);
  loop.pump(3000ms, [&] { return childWindows(c, parent).empty(); });
  EXPECT_TRUE(childWindows(c, parent).empty());
  view->setFrame(nullptr);
  view->release();
  instance.reset();
  module.reset();
}

// A hand moving the mouse a pixel at a time over the whole-number knobs, under a host that
// answers each edit with the whole number it falls in: they move as far as the drag says.
TEST_F(PanelWindow, ASlowDragMovesWholeNumberKnobsUnderAnEchoingHost)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  auto *controller = instance->controller();
  EchoingHost host(controller);
  controller->setComponentHandler(&host);

  const xcb_window_t parent = makeParent();
  IPlugView *view = attach(controller, parent);
  ASSERT_NE(view, nullptr);
  const xcb_window_t editorWindow = shownEditor(parent);
  ASSERT_NE(editorWindow, 0u);
  loop.pump(300ms);

  struct DragCase {
    Vst::ParamID id;
    int x, y;
    int direction; // -1 up, 1 down
  };
  const DragCase cases[] = {
    {Synth::ParameterID::octave, 140, 180, -1},
    {Synth::ParameterID::semitone, 140, 210, 1},
    {Synth::ParameterID::equalTemperament, 140, 270, -1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(Synth::parameterIdentifier(k.id));
    const double start = controller->getParamNormalized(k.id);
    sendMotion(c, screen->root, editorWindow, k.x, k.y);
    sendButton(c, screen->root, editorWindow, true, k.x, k.y);
    loop.pump(50ms);
    for (int i = 1; i <= 60; ++i) {
      const int before = host.performs;
      sendMotion(c, screen->root, editorWindow, k.x, k.y + k.direction * i, XCB_BUTTON_MASK_1);
      loop.pump(1000ms, [&] { return host.performs > before; }); // each pixel on its own
    }
    sendButton(c, screen->root, editorWindow, false, k.x, k.y + k.direction * 60);
    loop.pump(100ms);
    EXPECT_EQ(controller->getParamNormalized(k.id),
              host.rounded(k.id, start - k.direction * 60 * 0.002));
    EXPECT_NE(controller->getParamNormalized(k.id), start);
  }

  detach(view);
  controller->setComponentHandler(&instance->componentHandler());
  instance.reset();
  module.reset();
}

} // namespace
} // namespace VantrelTest
