// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows Vantrel.clap's panel through the project's CLAP host, under wine, in a host's
// window as the VST 3 DLL's is tested: it opens as the one child of the host's window at the
// size it gives, a slow drag on a knob reaches the host as a gesture with its values (through
// the flushes the plug-in asks for while no block runs), and open/close cycles leave no window
// behind; the host sees no call on a wrong thread.
#include "claphost/claphost.hpp"
#include "source/parametertable.hpp"
#include "tests/support/win32session.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#ifndef VANTREL_CLAP_FILE
  #error "VANTREL_CLAP_FILE must name the built Vantrel.clap"
#endif

namespace VantrelTest {
namespace {

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

// The host's turn for `ms` milliseconds, or until `done`: the window messages and the CLAP
// host's main-thread work.
void pump(ClapHost::Instance &instance, int ms, const std::function<bool()> &done = {})
{
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    instance.idle();
    if (done && done()) return;
    Sleep(2);
  }
}

class ClapEditorWin32 : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    bundle = ClapHost::Bundle::load(VANTREL_CLAP_FILE, error);
    ASSERT_NE(bundle, nullptr) << error;
    instance = ClapHost::Instance::create(*bundle, "example.mirelo.vantrel", error);
    ASSERT_NE(instance, nullptr) << error;
    gui = static_cast<const clap_plugin_gui_t *>(instance->extension(CLAP_EXT_GUI));
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->is_api_supported && gui->create && gui->destroy && gui->get_size
                && gui->set_parent && gui->show && gui->hide);
    ASSERT_TRUE(gui->is_api_supported(instance->plugin(), CLAP_WINDOW_API_WIN32, false));
  }
  void TearDown() override
  {
    for (const auto &f : instance->faults()) ADD_FAILURE() << f;
    instance.reset();
    bundle.reset();
  }
  // Opens the panel in `host`; its size in `width` and `height`.
  bool open(HWND host, uint32_t &width, uint32_t &height)
  {
    const clap_plugin_t *p = instance->plugin();
    if (!gui->create(p, CLAP_WINDOW_API_WIN32, false)) return false;
    if (!gui->get_size(p, &width, &height)) return false;
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = host;
    return gui->set_parent(p, &window) && gui->show(p);
  }
  void close()
  {
    gui->hide(instance->plugin());
    gui->destroy(instance->plugin());
  }

  std::unique_ptr<ClapHost::Bundle> bundle;
  std::unique_ptr<ClapHost::Instance> instance;
  const clap_plugin_gui_t *gui = nullptr;
};

TEST_F(ClapEditorWin32, InAHostWindowASlowDragReachesTheHostAsAGesture)
{
  uint32_t width = 0, height = 0;
  const Win32HostWindow hostWindow(0, 0, 1400, 1000);
  const HWND host = hostWindow.hwnd;
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(open(host, width, height));
  EXPECT_GT(width, 400u);
  EXPECT_GT(height, 300u);
  ASSERT_EQ(childCount(host), 1);
  const HWND editor = GetWindow(host, GW_CHILD);
  RECT r{};
  GetClientRect(editor, &r);
  EXPECT_EQ(uint32_t(r.right - r.left), width);
  EXPECT_EQ(uint32_t(r.bottom - r.top), height);
  pump(*instance, 300);

  // The octave knob, as the VST 3 panel's test finds it, dragged up.
  const clap_id octave = Steinberg::Synth::ParameterID::octave;
  double start = 0;
  ASSERT_TRUE(instance->paramValue(octave, start));
  std::vector<ClapHost::OutputEvent> heard;
  auto listen = [&] {
    for (const auto &e : instance->outputEvents())
      if (e.paramId == octave) heard.push_back(e);
    instance->clearOutputEvents();
    return false;
  };
  const int x = 140, y = 180;
  placePointer(editor, x, y);
  pump(*instance, 50, listen);
  sendInputs({mouseInput(MOUSEEVENTF_LEFTDOWN)});
  pump(*instance, 50, listen);
  for (int i = 1; i <= 12; ++i) {
    placePointer(editor, x, y - 5 * i);
    const size_t before = heard.size();
    pump(*instance, 1000, [&] { return listen(), heard.size() > before; });
  }
  sendInputs({mouseInput(MOUSEEVENTF_LEFTUP)});
  pump(*instance, 300, listen);

  ASSERT_FALSE(heard.empty()) << "the host heard nothing of the drag";
  EXPECT_EQ(heard.front().header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(heard.back().header.type, CLAP_EVENT_PARAM_GESTURE_END);
  double value = start;
  ASSERT_TRUE(instance->paramValue(octave, value));
  EXPECT_GT(value, start) << "the octave did not move up";
  // The last value the host heard is the plug-in's.
  for (auto e = heard.rbegin(); e != heard.rend(); ++e)
    if (e->header.type == CLAP_EVENT_PARAM_VALUE) {
      EXPECT_EQ(e->value, value);
      break;
    }
  EXPECT_GT(instance->calls().requestFlush.load(), 0u);
  close();
  pump(*instance, 50);
  EXPECT_EQ(childCount(host), 0);
}

TEST_F(ClapEditorWin32, OpenAndCloseCyclesLeaveNoWindowBehind)
{
  const Win32HostWindow hostWindow(0, 0, 1400, 1000);
  const HWND host = hostWindow.hwnd;
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(open(host, width, height));
    EXPECT_EQ(childCount(host), 1);
    pump(*instance, cycle % 4 == 0 ? 100 : 5);
    close();
    EXPECT_EQ(childCount(host), 0);
  }
  // A panel destroyed without being shown, and one that was never given a parent.
  ASSERT_TRUE(gui->create(instance->plugin(), CLAP_WINDOW_API_WIN32, false));
  gui->destroy(instance->plugin());
  EXPECT_EQ(childCount(host), 0);
  EXPECT_TRUE(instance->timers().empty());
}

} // namespace
} // namespace VantrelTest
