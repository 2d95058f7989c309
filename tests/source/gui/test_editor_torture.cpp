// SPDX-License-Identifier: GPL-3.0-or-later
// The editor of the built module treated as a careless user and a busy host treat it: random
// pointer, wheel and key input over a real X11 window, then hundreds of open/close cycles of
// several editors, each in a window of its own on a connection of its own.
#include "editbrackets.hpp"
#include "hostfixture.hpp"
#include "tests/support/x11editor.hpp"
#include "source/parameter.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

namespace VantrelTest {
namespace {

using namespace std::chrono_literals;

struct EditorTorture : X11Session {
  void SetUp() override
  {
    X11Session::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    module = loadModule();
    ASSERT_TRUE(module);
  }

  std::unique_ptr<PluginModule> module;
};

void expectValuesInRange(Vst::IEditController *controller)
{
  for (int32 i = 0; i < controller->getParameterCount(); ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
    const double v = controller->getParamNormalized(info.id);
    EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= 1) << "parameter " << info.id << ": " << v;
  }
}

TEST_F(EditorTorture, RandomInputOverTheWholePanelKeepsEveryEditBracketedAndInRange)
{
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  const xcb_window_t parent = makeParent(0, 0);
  IPlugView *view = attach(instance->controller(), parent);
  ASSERT_NE(view, nullptr);
  loop.pump(3000ms, [&] { return childWindows(c, parent).size() == 1; });
  ASSERT_EQ(childWindows(c, parent).size(), 1u);
  const xcb_window_t editor = childWindows(c, parent)[0];
  loop.pump(100ms);
  instance->componentHandler().clearRecords();

  // Keys the bar boxes know and some they do not, typed plain, shifted and with Control.
  std::vector<xcb_keycode_t> keys;
  for (const char *k = "abcdefhilnoprstuvxyz1234567890,.-="; *k; ++k)
    if (auto code = keycodeOf(c, uint32_t(*k))) keys.push_back(code);
  ASSERT_GE(keys.size(), 20u);
  const uint16_t modifierStates[] = {0,
                                     0,
                                     0,
                                     XCB_MOD_MASK_SHIFT,
                                     XCB_MOD_MASK_CONTROL,
                                     XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                     XCB_MOD_MASK_1};

  // The two option menus, the toggle button and a check box (top-left corners).
  const int hotSpots[][2] = {{105, 622}, {635, 97}, {205, 332}, {372, 512}};

  std::mt19937 rng(20261221);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int x = width / 2, y = height / 2;
  uint16_t held = 0; // the buttons the server would report as down
  size_t popupChoices = 0;
  constexpr int events = 6000;
  for (int i = 0; i < events; ++i) {
    const uint16_t modifiers = modifierStates[uniform(0, 6)];
    const int kind = uniform(0, 99);
    bool clickAt = false;
    if (kind < 45) {             // a step of a drag or a jump across the panel
      if (uniform(0, 29) == 0) { // the small widgets a uniform jump seldom finds
        const auto &spot = hotSpots[size_t(uniform(0, int(std::size(hotSpots)) - 1))];
        x = spot[0] + uniform(0, 10);
        y = spot[1] + uniform(0, 10);
        clickAt = true;
      } else if (uniform(0, 9) == 0) {
        x = uniform(-20, width + 20);
        y = uniform(-20, height + 20);
      } else {
        x += uniform(-12, 12);
        y += uniform(-12, 12);
      }
      sendMotion(c, screen->root, editor, x, y, uint16_t(held | modifiers));
    }
    if (clickAt || (kind >= 45 && kind < 70)) {
      // A press or a release, now and then one without the other.
      const uint8_t button = clickAt ? 1 : uint8_t(uniform(1, 3));
      const uint16_t mask = uint16_t(XCB_BUTTON_MASK_1 << (button - 1));
      const bool press = clickAt || ((held & mask) ? uniform(0, 19) == 0 : uniform(0, 19) != 0);
      sendPointerButton(c, screen->root, editor, press, button, x, y, uint16_t(held | modifiers));
      held = press ? uint16_t(held | mask) : uint16_t(held & ~mask);
      // A press may have opened an option list: it gets a click of its own, on an entry or
      // outside it.
      if (press && button == 1) {
        loop.pump(2ms);
        for (xcb_window_t list : popups()) {
          auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, list), nullptr);
          if (!geometry) continue;
          const int px = uniform(-5, geometry->width + 5), py = uniform(-5, geometry->height + 5);
          std::free(geometry);
          if (uniform(0, 3) != 0) sendMotion(c, screen->root, list, px, py);
          sendPointerButton(c, screen->root, list, true, 1, px, py, 0);
          ++popupChoices;
        }
      }
    } else if (kind >= 70 && kind < 85) { // a wheel notch in any direction
      const uint8_t button = uint8_t(uniform(4, 7));
      sendPointerButton(c, screen->root, editor, true, button, x, y, modifiers);
      sendPointerButton(c, screen->root, editor, false, button, x, y, modifiers);
    } else if (kind >= 85) { // a key
      const xcb_keycode_t key = keys[size_t(uniform(0, int(keys.size()) - 1))];
      sendKey(c, screen->root, editor, true, key, x, y, modifiers);
      if (uniform(0, 9) != 0) sendKey(c, screen->root, editor, false, key, x, y, modifiers);
    }
    if (i % 8 == 7) loop.pump(2ms);
  }
  // Whatever is still held comes up, as it does when the user lets go.
  for (uint8_t button = 1; button <= 3; ++button)
    if (held & (XCB_BUTTON_MASK_1 << (button - 1)))
      sendPointerButton(c, screen->root, editor, false, button, x, y, held);
  loop.pump(200ms);

  const auto log = instance->componentHandler().records();
  std::printf("%d events, %zu clicks on option lists: %zu edits reported\n", events, popupChoices,
              performCount(log));
  EXPECT_GT(performCount(log), size_t(events / 20)) << "the input hardly reached the widgets";
  for (const auto &fault : editBracketFaults(log)) ADD_FAILURE() << fault;
  expectValuesInRange(instance->controller());

  detach(view);
  loop.pump(2000ms, [&] { return childWindows(c, parent).empty() && popups().empty(); });
  EXPECT_TRUE(childWindows(c, parent).empty());
  EXPECT_TRUE(popups().empty());
  EXPECT_EQ(loop.handlerCount(), 0u);
  EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(EditorTorture, HundredsOfOpenAndCloseCyclesOfSeveralEditorsInterleaved)
{
  // Two controllers, one of them with two editors at a time, as a host shows them.
  auto first = createInstance(*module);
  auto second = createInstance(*module);
  ASSERT_TRUE(first && second);
  struct Slot {
    PluginInstance *instance;
    xcb_window_t parent;
    IPlugView *view = nullptr;
  };
  std::vector<Slot> slots = {{first.get(), makeParent(0, 0)},
                             {first.get(), makeParent(100, 30)},
                             {second.get(), makeParent(200, 60)}};

  std::mt19937 rng(740);
  int opened = 0;
  constexpr int cycles = 300;
  for (int i = 0; i < cycles; ++i) {
    Slot &slot = slots[std::uniform_int_distribution<size_t>(0, slots.size() - 1)(rng)];
    if (slot.view) {
      detach(slot.view);
      slot.view = nullptr;
    } else {
      slot.view = attach(slot.instance->controller(), slot.parent);
      ASSERT_NE(slot.view, nullptr);
      ++opened;
    }
    // The host's loop runs between its calls: the editors draw and read their connections.
    loop.pump(std::chrono::milliseconds(i % 10 == 0 ? 20 : 1));
  }
  std::printf("%d editors opened in %d cycles\n", opened, cycles);

  // After all that a panel still opens, draws and edits.
  for (Slot &slot : slots)
    if (!slot.view) slot.view = attach(slot.instance->controller(), slot.parent);
  for (Slot &slot : slots) {
    loop.pump(3000ms, [&] { return childWindows(c, slot.parent).size() == 1; });
    ASSERT_EQ(childWindows(c, slot.parent).size(), 1u);
  }
  // Three editors, one connection to the server, watched once on the host's loop.
  EXPECT_EQ(loop.handlerCount(), 1u);
  const xcb_window_t editor = childWindows(c, slots[2].parent)[0];
  const Vst::ParamID gain = Synth::ParameterID::gain;
  const double before = second->controller()->getParamNormalized(gain);
  sendMotion(c, screen->root, editor, 140, 60);
  sendButton(c, screen->root, editor, true, 140, 60);
  sendMotion(c, screen->root, editor, 140, 50, XCB_BUTTON_MASK_1);
  sendButton(c, screen->root, editor, false, 140, 50);
  loop.pump(2000ms, [&] { return second->controller()->getParamNormalized(gain) != before; });
  EXPECT_NEAR(second->controller()->getParamNormalized(gain), before + 10 * 0.002, 1e-6);

  for (Slot &slot : slots) detach(slot.view);
  loop.pump(2000ms, [&] {
    for (const Slot &slot : slots)
      if (!childWindows(c, slot.parent).empty()) return false;
    return true;
  });
  for (const Slot &slot : slots) EXPECT_TRUE(childWindows(c, slot.parent).empty());
  EXPECT_EQ(loop.handlerCount(), 0u);
  EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(EditorTorture, AtTheHostsScaleTheWindowIsLargerAndADragMovesAsMuch)
{
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);
  const xcb_window_t parent = makeParent(0, 0);
  IPlugView *view = instance->controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  view->setFrame(&loop);
  IPlugViewContentScaleSupport *scaling = nullptr;
  ASSERT_EQ(
    view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void **>(&scaling)),
    kResultOk);
  ASSERT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
  ASSERT_EQ(view->attached(parentHandle(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  loop.pump(3000ms, [&] { return childWindows(c, parent).size() == 1; });
  ASSERT_EQ(childWindows(c, parent).size(), 1u);
  const xcb_window_t editor = childWindows(c, parent)[0];
  auto geometry = [&] { return sizeOf(editor); };
  EXPECT_EQ(geometry(), std::make_pair(1623, 1110));
  EXPECT_EQ(loop.resizeCount, 0); // set before the attach: the host read the size itself

  // While open, the host changes its mind: the window follows.
  ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
  loop.pump(1000ms, [&] { return geometry().first == 2164; });
  EXPECT_EQ(geometry(), std::make_pair(2164, 1480));
  EXPECT_EQ(loop.resizeCount, 1);
  EXPECT_EQ(loop.lastResize.getWidth(), 2164);
  EXPECT_EQ(loop.lastResize.getHeight(), 1480);

  // 25 panel pixels up "Output [dB]" are 50 window pixels.
  const Vst::ParamID gain = Synth::ParameterID::gain;
  sendMotion(c, screen->root, editor, 280, 120);
  sendButton(c, screen->root, editor, true, 280, 120);
  sendMotion(c, screen->root, editor, 280, 95, XCB_BUTTON_MASK_1);
  sendMotion(c, screen->root, editor, 280, 70, XCB_BUTTON_MASK_1);
  sendButton(c, screen->root, editor, false, 280, 70);
  loop.pump(2000ms, [&] { return instance->controller()->getParamNormalized(gain) != 0.5; });
  loop.pump(50ms);
  EXPECT_NEAR(instance->controller()->getParamNormalized(gain), 0.5 + 25 * 0.002, 1e-6);

  scaling->release();
  detach(view);
  loop.pump(2000ms, [&] { return childWindows(c, parent).empty(); });
  EXPECT_TRUE(childWindows(c, parent).empty());
}

} // namespace
} // namespace VantrelTest
