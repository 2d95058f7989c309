// SPDX-License-Identifier: GPL-3.0-or-later
// An X server of the test's own (Xvfb on the first free display) and the host's side of a
// window session: synthetic pointer and key events, and screenshots of the whole screen.
#pragma once

#include <cairo.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace VantrelTest {

// Owns at most one server process: pid is positive exactly while there is a child still to be
// stopped and reaped. Copying is deleted because two owners would signal and reap the same process
// id.
class XServer {
public:
  // Tries :190 to :289 in turn and returns at the first display that accepts a connection. display
  // is set before each attempt, so it names a usable server only while running() is true.
  XServer()
  {
    for (int n = 190; n < 290 && pid <= 0; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      struct stat st;
      // A lock file or a socket alone is enough to skip the number, even if its server is long
      // gone.
      if (::stat(lock.c_str(), &st) == 0 || ::stat(sock.c_str(), &st) == 0) continue;
      display = ":" + std::to_string(n);
      pid = ::fork();
      if (pid == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                 "tcp", nullptr);
        ::_exit(127);
      }
      // Up to 5 s for it to accept connections or to die (number taken, binary missing).
      for (int i = 0; i < 100; ++i) {
        int status;
        // With WNOHANG the result is 0 while the child lives, so equality means it has exited and
        // been reaped. pid is then cleared so that stop() cannot signal a number the system may
        // reuse. 127 is the child's own exit code for a failed execlp.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
          pid = -1;
          break;
        }
        // xcb_connect returns an object even on failure, so the error has to be asked for, and the
        // object is released either way.
        xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
        const bool ok = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (ok) return;
        ::usleep(50000);
      }
      if (missing) return;
      // Still alive but unreachable after 100 tries of 50 ms: stopping it resets pid, which lets
      // the outer loop go on to the next number.
      if (pid > 0) stop();
    }
  }
  ~XServer() { stop(); }
  XServer(const XServer &) = delete;
  XServer &operator=(const XServer &) = delete;

  // Blocks until the server has exited. Repeated calls do nothing, so the destructor may follow an
  // explicit stop().
  void stop()
  {
    // kill() with 0 or -1 would signal a whole group of processes instead of one.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  bool running() const { return pid > 0; }
  bool missing = false;
  std::string display;

private:
  pid_t pid = -1;
};

// Direct children only, in the server's stacking order from bottom to top; empty when the query
// fails.
inline std::vector<xcb_window_t> childWindows(xcb_connection_t *c, xcb_window_t w)
{
  std::vector<xcb_window_t> out;
  auto reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  if (!reply) return out;
  auto kids = xcb_query_tree_children(reply);
  // The children lie inside the reply's memory, so they are copied before it is freed.
  out.assign(kids, kids + xcb_query_tree_children_length(reply));
  std::free(reply);
  return out;
}

// Sends button 1. The same x and y serve as window and root coordinates, which agree only for a
// window at the screen's origin.
inline void sendButton(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, bool press, int x,
                       int y)
{
  xcb_button_press_event_t e;
  std::memset(&e, 0, sizeof(e));
  e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
  e.detail = 1;
  e.root = root;
  e.event = w;
  e.event_x = int16_t(x);
  e.event_y = int16_t(y);
  e.root_x = int16_t(x);
  e.root_y = int16_t(y);
  // X reports the buttons held just before the event: none for the press, button 1 for the
  // release.
  e.state = press ? 0 : XCB_BUTTON_MASK_1;
  e.same_screen = 1;
  xcb_send_event(c, 0, w, press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                 reinterpret_cast<const char *>(&e));
  // xcb queues requests, so without the flush the event could stay in the client's buffer.
  xcb_flush(c);
}

// state stays 0, so the motion reports no held button even between a press and a release.
inline void sendMotion(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, int x, int y)
{
  xcb_motion_notify_event_t e;
  std::memset(&e, 0, sizeof(e));
  e.response_type = XCB_MOTION_NOTIFY;
  e.root = root;
  e.event = w;
  e.event_x = int16_t(x);
  e.event_y = int16_t(y);
  e.root_x = int16_t(x);
  e.root_y = int16_t(y);
  e.same_screen = 1;
  xcb_send_event(c, 0, w, XCB_EVENT_MASK_POINTER_MOTION, reinterpret_cast<const char *>(&e));
  xcb_flush(c);
}

// The server's key code that types `keysym` without modifiers; 0 when none does.
inline xcb_keycode_t keycodeOf(xcb_connection_t *c, uint32_t keysym)
{
  const xcb_setup_t *setup = xcb_get_setup(c);
  // Both ends are inclusive: key codes 8 to 255 make 248.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto reply = xcb_get_keyboard_mapping_reply(
    c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
  if (!reply) return 0;
  const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int perCode = reply->keysyms_per_keycode;
  xcb_keycode_t found = 0;
  // Each key code owns perCode consecutive symbols, the first being the unmodified one. With 7 per
  // code, k = 2 reads syms[14] and stands for min_keycode + 2.
  for (int k = 0; k < count && !found; ++k)
    if (perCode > 0 && syms[k * perCode] == keysym) found = xcb_keycode_t(setup->min_keycode + k);
  std::free(reply);
  return found;
}

inline void sendKey(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, bool press,
                    xcb_keycode_t code, int x, int y)
{
  xcb_key_press_event_t e;
  std::memset(&e, 0, sizeof(e));
  e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
  e.detail = code;
  e.root = root;
  e.event = w;
  e.event_x = int16_t(x);
  e.event_y = int16_t(y);
  e.root_x = int16_t(x);
  e.root_y = int16_t(y);
  e.same_screen = 1;
  xcb_send_event(c, 0, w, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                 reinterpret_cast<const char *>(&e));
  xcb_flush(c);
}

// Rows follow each other without padding, and at() does no bounds check.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> px; // 0xAARRGGBB
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// The whole screen of `display`, through xwd and ImageMagick; false when either fails.
inline bool screenshot(const std::string &display, Image &img)
{
  // The process id keeps test programs running side by side from overwriting each other's files.
  const std::string base = "/tmp/vantrel-panel-" + std::to_string(::getpid());
  const std::string cmd = "timeout 20 xwd -root -silent -display " + display + " -out " + base
                          + ".xwd && timeout 20 convert xwd:" + base + ".xwd png:" + base + ".png";
  const bool ran = std::system(cmd.c_str()) == 0;
  std::remove((base + ".xwd").c_str());
  if (!ran) return false;
  cairo_surface_t *s = cairo_image_surface_create_from_png((base + ".png").c_str());
  std::remove((base + ".png").c_str());
  // cairo reports a failed load through an error surface rather than null, and that surface is
  // destroyed too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  img.width = cairo_image_surface_get_width(s);
  img.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char *d = cairo_image_surface_get_data(s);
  // Rows are copied one by one because cairo's stride may be wider than width * 4 bytes.
  img.px.resize(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y)
    std::memcpy(&img.px[size_t(y) * size_t(img.width)], d + y * stride, size_t(img.width) * 4);
  cairo_surface_destroy(s);
  return true;
}

// Pixels of the screen's top-left w × h that differ from `reference` by more than `tolerance`
// in any channel: text antialiasing may differ a little between the two back ends.
template<typename Reference>
int differingPixels(const Image &shot, const Reference &reference, int w, int h, int tolerance = 48)
{
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = shot.at(x, y) & 0xffffff, b = reference(x, y) & 0xffffff;
      // Compares blue, green and red in turn and stops at the first excess, so a pixel counts
      // once. At tolerance 48, green 0x20 against 0x50 passes (48), while 0x20 against 0x51 counts
      // (49).
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > tolerance) {
          ++differing;
          break;
        }
    }
  return differing;
}

} // namespace VantrelTest
