// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of editor sessions of the built module on an X server of the test's own: its
// windows, its run loop and a connection of its own.
#pragma once

#include "runloop.hpp"
#include "tests/support/offscreenview.hpp"
#include "tests/support/x11session.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace VantrelTest {

// A window as the host hands it to a view's `attached`: its id in the parent pointer.
inline void *parentHandle(xcb_window_t w)
{
  return reinterpret_cast<void *>(uintptr_t(w)); // NOLINT(performance-no-int-to-ptr)
}

// The host's side of editor sessions on a server of the test's own: its windows, its loop
// and a connection of its own. Skipped where Xvfb is not installed; the user's style file is
// kept out of the way.
class X11Session : public ::testing::Test {
protected:
  using IPlugView = Steinberg::IPlugView;

  void SetUp() override
  {
    if (!server.running()) {
      if (server.missing) GTEST_SKIP() << "Xvfb is not installed";
      FAIL() << "could not start Xvfb";
    }
    ::setenv("DISPLAY", server.display.c_str(), 1);
    ::setenv("AppData", "/nonexistent-vantrel-style", 1);
    c = xcb_connect(server.display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The server's pointer starts mid-screen, over a panel: out of the way, it hovers no
    // widget and sends no crossing events of its own.
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, int16_t(screen->width_in_pixels - 1),
                     int16_t(screen->height_in_pixels - 1));
    xcb_flush(c);
  }
  void TearDown() override
  {
    if (c) xcb_disconnect(c);
  }

  // A host window of the panel's size for one editor, at (x, y) on the screen.
  xcb_window_t makeParent(int x = 0, int y = 0)
  {
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t black = screen->black_pixel;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(x), int16_t(y), width,
                      height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, &black);
    xcb_map_window(c, w);
    xcb_flush(c);
    parents.push_back(w);
    return w;
  }

  // An editor of `controller` attached to `parent`, on the host's loop.
  IPlugView *attach(Steinberg::Vst::IEditController *controller, xcb_window_t parent)
  {
    IPlugView *view = controller->createView(Steinberg::Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    if (!view) return nullptr;
    view->setFrame(&loop);
    EXPECT_EQ(view->attached(parentHandle(parent), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultOk);
    return view;
  }
  static void detach(IPlugView *view)
  {
    EXPECT_EQ(view->removed(), Steinberg::kResultOk);
    view->setFrame(nullptr);
    view->release();
  }

  // The editor's window in `parent` once the server shows it; 0 when it does not within 3 s.
  // The editor talks to the server on a connection of its own: its requests land in their
  // own time.
  xcb_window_t shownEditor(xcb_window_t parent)
  {
    auto shown = [&] {
      auto kids = childWindows(c, parent);
      if (kids.size() != 1) return false;
      auto attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[0]), nullptr);
      const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attrs);
      return viewable;
    };
    loop.pump(std::chrono::milliseconds(3000), shown);
    return shown() ? childWindows(c, parent)[0] : xcb_window_t(0);
  }

  // Every window that is neither a host window nor a child of one: the editors' pop-up lists.
  std::vector<xcb_window_t> popups()
  {
    std::vector<xcb_window_t> out;
    for (xcb_window_t w : childWindows(c, screen->root))
      if (std::find(parents.begin(), parents.end(), w) == parents.end()) out.push_back(w);
    return out;
  }

  XServer server;
  xcb_connection_t *c = nullptr;
  xcb_screen_t *screen = nullptr;
  std::vector<xcb_window_t> parents;
  RunLoop loop;
};

} // namespace VantrelTest
