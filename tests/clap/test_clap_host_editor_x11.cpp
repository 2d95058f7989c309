// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux Vantrel.clap's panel through the project's CLAP host, on an X server of the
// test's own: its window is driven by the host's timer and file-descriptor support from the
// host's idle turns, a drag reaches the host as values through the flushes the plug-in asks
// for while inactive and through the blocks on the host's audio thread while active, and when
// the panel closes nothing it registered stays with the host; no call comes on a wrong thread.
#include "claphost/claphost.hpp"
#include "source/parametertable.hpp"
#include "tests/support/x11host.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef VANTREL_CLAP_FILE
  #error "VANTREL_CLAP_FILE must name the built Vantrel.clap"
#endif

namespace VantrelTest {
namespace {

using namespace Vantrel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ClapHostEditor : X11Host {
  void SetUp() override
  {
    X11Host::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    bundle = ClapHost::Bundle::load(VANTREL_CLAP_FILE, error);
    ASSERT_NE(bundle, nullptr) << error;
    instance = ClapHost::Instance::create(*bundle, "example.mirelo.vantrel", error);
    ASSERT_NE(instance, nullptr) << error;
    gui = static_cast<const clap_plugin_gui_t *>(instance->extension(CLAP_EXT_GUI));
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create && gui->destroy && gui->get_size && gui->set_parent && gui->show);
  }
  void TearDown() override
  {
    if (instance)
      for (const auto &f : instance->faults()) ADD_FAILURE() << f;
    instance.reset();
    bundle.reset();
    X11Host::TearDown();
  }
  // The host's turns for `duration` or until `done`; what the plug-in pushed is kept, and a
  // block runs each turn while active.
  void pump(std::chrono::milliseconds duration, const std::function<bool()> &done = {})
  {
    const auto end = Clock::now() + duration;
    do {
      instance->idle(1);
      if (instance->isActive()) {
        std::string error;
        EXPECT_TRUE(instance->process(64, error)) << error;
      }
      for (const auto &e : instance->outputEvents()) heard.push_back(e);
      instance->clearOutputEvents();
      if (done && done()) return;
    } while (Clock::now() < end);
  }
  std::vector<double> valuesOf(clap_id id) const
  {
    std::vector<double> out;
    for (const auto &e : heard)
      if (e.header.type == CLAP_EVENT_PARAM_VALUE && e.paramId == id) out.push_back(e.value);
    return out;
  }
  bool gestureEnded() const
  {
    return !heard.empty() && heard.back().header.type == CLAP_EVENT_PARAM_GESTURE_END;
  }
  void drag(xcb_window_t w, int x, int y, int pixels)
  {
    sendMotion(c, screen->root, w, x, y);
    sendButton(c, screen->root, w, true, x, y);
    pump(20ms);
    sendMotion(c, screen->root, w, x, y - pixels, XCB_BUTTON_MASK_1);
    pump(20ms);
    sendButton(c, screen->root, w, false, x, y - pixels);
    pump(2000ms, [&] { return gestureEnded(); });
  }

  std::unique_ptr<ClapHost::Bundle> bundle;
  std::unique_ptr<ClapHost::Instance> instance;
  const clap_plugin_gui_t *gui = nullptr;
  std::vector<ClapHost::OutputEvent> heard;
};

TEST_F(ClapHostEditor, TheHostsIdleTurnsDriveThePanelAndItsEditsReachTheHost)
{
  const xcb_window_t parent = makeParent(0, 0);
  const clap_plugin_t *p = instance->plugin();
  ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(p, &window));
  ASSERT_TRUE(gui->show(p));
  // What the panel needs from the host: a timer and its X connection.
  EXPECT_FALSE(instance->timers().empty());
  EXPECT_EQ(instance->fds().size(), 1u);
  const auto children = childWindows(c, parent);
  ASSERT_EQ(children.size(), 1u);
  const xcb_window_t editor = children[0];
  pump(3000ms, [&] { return mapped(editor); });
  ASSERT_TRUE(mapped(editor));
  pump(100ms);
  EXPECT_TRUE(heard.empty()) << "opening the panel told the host of edits";

  // "Output [dB]" ten pixels up, inactive: through the flush the plug-in asks for.
  const clap_id gain = Steinberg::Synth::ParameterID::gain;
  drag(editor, 140, 60, 10);
  auto values = valuesOf(gain);
  ASSERT_FALSE(values.empty()) << "the drag told the host nothing";
  EXPECT_NEAR(values.back(), 0.5 + 10 * 0.002, 1e-6);
  EXPECT_EQ(heard.front().header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_GT(instance->calls().requestFlush.load(), 0u);

  // Active, blocks on the host's audio thread while the panel runs on the main thread: the
  // next drag comes through the blocks.
  std::string error;
  ASSERT_TRUE(instance->activate(48000.0, 1, 64, error)) << error;
  heard.clear();
  const uint32_t flushes = instance->calls().requestFlush.load();
  drag(editor, 140, 60, 10);
  values = valuesOf(gain);
  ASSERT_FALSE(values.empty());
  EXPECT_NEAR(values.back(), 0.5 + 20 * 0.002, 1e-6);
  EXPECT_EQ(instance->calls().requestFlush.load(), flushes) << "a flush asked for while active";
  instance->deactivate();

  gui->destroy(p);
  xcb_flush(c);
  EXPECT_TRUE(childWindows(c, parent).empty());
  EXPECT_TRUE(instance->timers().empty());
  EXPECT_TRUE(instance->fds().empty());
}

TEST_F(ClapHostEditor, OpenAndCloseCyclesLeaveNothingWithTheHost)
{
  const xcb_window_t parent = makeParent(0, 0);
  const clap_plugin_t *p = instance->plugin();
  for (int cycle = 0; cycle < 30; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
    if (cycle % 3 != 2) {
      clap_window_t window{};
      window.api = CLAP_WINDOW_API_X11;
      window.x11 = parent;
      ASSERT_TRUE(gui->set_parent(p, &window));
      ASSERT_TRUE(gui->show(p));
    }
    pump(cycle % 5 == 0 ? 50ms : 1ms);
    gui->destroy(p);
    xcb_flush(c);
    EXPECT_TRUE(childWindows(c, parent).empty());
    EXPECT_TRUE(instance->timers().empty());
    EXPECT_TRUE(instance->fds().empty());
  }
}

} // namespace
} // namespace VantrelTest
