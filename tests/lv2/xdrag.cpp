// SPDX-License-Identifier: GPL-3.0-or-later
// The user of the jalv test: finds the plug-in's window by its size on the X server of
// $DISPLAY and drags the pointer in it, as a hand on a mouse would.
//   vantrel-xdrag WIDTH HEIGHT X Y PIXELS    a vertical drag of PIXELS upwards from (X, Y)
// Waits up to 20 s for the window; exits 0 when it found it and sent the drag.
#include "x11session.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The deepest window of exactly this size: the plug-in's own, inside whatever frames the
// host puts around it.
xcb_window_t find(xcb_connection_t *c, xcb_window_t w, int width, int height)
{
  xcb_window_t found = 0;
  for (xcb_window_t child : VantrelTest::childWindows(c, w)) {
    auto g = xcb_get_geometry_reply(c, xcb_get_geometry(c, child), nullptr);
    const bool fits = g && g->width == width && g->height == height;
    std::free(g);
    if (const xcb_window_t inner = find(c, child, width, height)) return inner;
    if (fits) found = child;
  }
  return found;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 6) {
    std::fprintf(stderr, "usage: vantrel-xdrag WIDTH HEIGHT X Y PIXELS\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), pixels = std::atoi(argv[5]);
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::printf("FAIL: no X server\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_window_t w = 0;
  for (int tries = 0; tries < 200 && !w; ++tries) {
    w = find(c, root, width, height);
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!w) {
    std::printf("FAIL: no window of %dx%d\n", width, height);
    return 1;
  }
  using namespace VantrelTest;
  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); };
  sendMotion(c, root, w, x, y);
  sendButton(c, root, w, true, x, y);
  pause();
  for (int step = 1; step <= 10; ++step) {
    sendMotion(c, root, w, x, y - pixels * step / 10, XCB_BUTTON_MASK_1);
    pause();
  }
  sendButton(c, root, w, false, x, y - pixels);
  xcb_flush(c);
  xcb_disconnect(c);
  std::printf("dragged window 0x%x by %d pixels\n", unsigned(w), pixels);
  return 0;
}
