// SPDX-License-Identifier: GPL-3.0-or-later
// The panel of the Windows .clap through the gui extension, in a host's window: it opens at its
// size as the window's one child, a click through the system's input queue chooses a menu
// entry and the host hears it as a gesture, and it opens and closes again and again leaving no
// window behind.
#include "clapfixture.hpp"

#include "runloop.hpp"
#include "source/parametertable.hpp"
#include "tests/support/environment.hpp"
#include "tests/support/panelsize.hpp"
#include "tests/support/win32session.hpp"

#include <windows.h>

namespace VantrelTest {
namespace Clap {
namespace {

using Vantrel::Host::RunLoop;

void pump(RunLoop &loop, int milliseconds) { loop.pump(std::chrono::milliseconds(milliseconds)); }

void clickAt(RunLoop &loop, HWND window, int x, int y)
{
  placePointer(window, x, y);
  pump(loop, 50);
  sendInputs({mouseInput(MOUSEEVENTF_LEFTDOWN)});
  pump(loop, 50);
  sendInputs({mouseInput(MOUSEEVENTF_LEFTUP)});
  pump(loop, 150);
}

struct ClapGuiWin32 : ::testing::Test {
  void SetUp() override
  {
    setEnvironment("AppData", "/nonexistent-vantrel-style"); // not the user's file
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  void TearDown() override { CoUninitialize(); }
  RunLoop loop;
};

TEST_F(ClapGuiWin32, OpensInTheHostsWindowAndAClickReachesTheHost)
{
  using Steinberg::Synth::ParameterID::slideType;
  Host host;
  Instance p(host);
  ASSERT_NE(p.plugin, nullptr);
  const auto *gui = p.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->is_api_supported(p.plugin, CLAP_WINDOW_API_WIN32, false));
  EXPECT_FALSE(gui->is_api_supported(p.plugin, CLAP_WINDOW_API_X11, false));
  const Win32HostWindow hostWindow(0, 0, width, height);
  ASSERT_NE(hostWindow.hwnd, nullptr);
  clap_window_t window{CLAP_WINDOW_API_WIN32, {}};
  window.win32 = hostWindow.hwnd;

  ASSERT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_WIN32, false));
  ASSERT_TRUE(gui->set_parent(p.plugin, &window));
  ASSERT_TRUE(gui->show(p.plugin));
  ASSERT_EQ(childCount(hostWindow.hwnd), 1);
  HWND editor = GetWindow(hostWindow.hwnd, GW_CHILD);
  RECT r;
  GetClientRect(editor, &r);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui->get_size(p.plugin, &w, &h));
  EXPECT_EQ(std::make_pair(int(w), int(h)), std::make_pair(width, height));
  pump(loop, 300);

  // The slide type menu opens its list below itself; the third entry is "Reset to 0", step 2.
  ASSERT_EQ(p.value(slideType), 0.0);
  clickAt(loop, editor, 140, 630);
  HWND list = FindWindowW(L"VantrelEditorPopup", nullptr);
  ASSERT_NE(list, nullptr) << "no option list opened";
  clickAt(loop, list, 20, 50);
  EXPECT_EQ(p.value(slideType), 2.0);
  ASSERT_GT(host.flushRequests, 0);
  p.params()->flush(p.plugin, &p.in.list, &p.out.list);
  bool began = false, moved = false, ended = false;
  for (const auto &e : p.out.events) {
    if (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) began |= e.gesture.param_id == slideType;
    if (e.header.type == CLAP_EVENT_PARAM_GESTURE_END) ended |= e.gesture.param_id == slideType;
    if (e.header.type == CLAP_EVENT_PARAM_VALUE)
      moved |= e.param.param_id == slideType && e.param.value == 2.0;
  }
  EXPECT_TRUE(began && moved && ended);

  gui->destroy(p.plugin);
  EXPECT_EQ(childCount(hostWindow.hwnd), 0);

  // Open and close again and again (under wine each window's first paint makes a Direct3D
  // device, half a second: a tenth of the openings paint).
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_WIN32, false)) << i;
    ASSERT_TRUE(gui->set_parent(p.plugin, &window)) << i;
    if (i % 10 == 0) pump(loop, 20);
    gui->destroy(p.plugin);
    ASSERT_EQ(childCount(hostWindow.hwnd), 0) << i;
  }
}

} // namespace
} // namespace Clap
} // namespace VantrelTest
