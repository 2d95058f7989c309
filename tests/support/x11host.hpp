// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of editor sessions on an X server of the test's own: its windows and a
// connection of its own. Skipped where Xvfb is not installed; the user's style file is kept
// out of the way.
#pragma once

#include "tests/support/panelsize.hpp"
#include "tests/support/x11session.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace VantrelTest {

class X11Host : public ::testing::Test {
protected:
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

  bool mapped(xcb_window_t w)
  {
    auto attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    return viewable;
  }

  std::pair<int, int> sizeOf(xcb_window_t w)
  {
    auto g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    std::pair<int, int> size{g ? g->width : 0, g ? g->height : 0};
    std::free(g);
    return size;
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
};

} // namespace VantrelTest
