// SPDX-License-Identifier: GPL-3.0-or-later
// An X server of the test's own (Xvfb) and the host's side of a
// window session: synthetic pointer and key events, and screenshots of the whole screen.
#pragma once

#include <cairo.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace VantrelTest {

// Xvfb on a display number it picks itself (-displayfd), so parallel runs never share one;
// stopped on destruction.
class XServer {
public:
  XServer()
  {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      return;
    }
    // Xvfb writes its display number once it accepts connections; EOF means it died.
    std::string number;
    char ch;
    for (int i = 0; i < 200; ++i) {
      struct timeval tv {
        0, 50000
      };
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fds[0], &set);
      if (::select(fds[0] + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      const ssize_t n = ::read(fds[0], &ch, 1);
      if (n <= 0 || ch == '\n') break;
      number.push_back(ch);
    }
    ::close(fds[0]);
    if (number.empty()) {
      int status = 0;
      ::kill(pid, SIGTERM); // harmless when it has already exited
      ::waitpid(pid, &status, 0);
      missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
      pid = -1;
      return;
    }
    display = ":" + number;
  }
  ~XServer() { stop(); }
  XServer(const XServer &) = delete;
  XServer &operator=(const XServer &) = delete;

  void stop()
  {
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

inline std::vector<xcb_window_t> childWindows(xcb_connection_t *c, xcb_window_t w)
{
  std::vector<xcb_window_t> out;
  auto reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  if (!reply) return out;
  auto kids = xcb_query_tree_children(reply);
  out.assign(kids, kids + xcb_query_tree_children_length(reply));
  std::free(reply);
  return out;
}

// Sends window `w` a pointer or key event at (x, y) in it, with `state` the modifier and
// button mask the server would report. The root position is given the same numbers: the
// editor reads only the window's.
template<typename Event>
void sendInput(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, uint8_t type, uint8_t detail,
               int x, int y, uint16_t state, uint32_t mask)
{
  Event e;
  std::memset(&e, 0, sizeof(e));
  e.response_type = type;
  e.detail = detail;
  e.root = root;
  e.event = w;
  e.event_x = int16_t(x);
  e.event_y = int16_t(y);
  e.root_x = int16_t(x);
  e.root_y = int16_t(y);
  e.state = state;
  e.same_screen = 1;
  xcb_send_event(c, 0, w, mask, reinterpret_cast<const char *>(&e));
  xcb_flush(c);
}

// A press or release of pointer button `button` (1 left, 2 middle, 3 right, 4..7 wheel).
inline void sendPointerButton(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, bool press,
                              uint8_t button, int x, int y, uint16_t state)
{
  sendInput<xcb_button_press_event_t>(
    c, root, w, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, x, y, state,
    press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE);
}

inline void sendButton(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, bool press, int x,
                       int y)
{
  sendPointerButton(c, root, w, press, 1, x, y, press ? 0 : XCB_BUTTON_MASK_1);
}

inline void sendMotion(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, int x, int y,
                       uint16_t state = 0)
{
  sendInput<xcb_motion_notify_event_t>(c, root, w, XCB_MOTION_NOTIFY, 0, x, y, state,
                                       XCB_EVENT_MASK_POINTER_MOTION);
}

// The server's key code that types `keysym` without modifiers; 0 when none does.
inline xcb_keycode_t keycodeOf(xcb_connection_t *c, uint32_t keysym)
{
  const xcb_setup_t *setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto reply = xcb_get_keyboard_mapping_reply(
    c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
  if (!reply) return 0;
  const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int perCode = reply->keysyms_per_keycode;
  xcb_keycode_t found = 0;
  for (int k = 0; k < count && !found; ++k)
    if (perCode > 0 && syms[size_t(k) * size_t(perCode)] == keysym)
      found = xcb_keycode_t(setup->min_keycode + k);
  std::free(reply);
  return found;
}

inline void sendKey(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, bool press,
                    xcb_keycode_t code, int x, int y, uint16_t state = 0)
{
  sendInput<xcb_key_press_event_t>(c, root, w, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, x, y,
                                   state,
                                   press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE);
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> px; // 0xAARRGGBB
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// The whole screen of `display`, through xwd and ImageMagick; false when either fails.
inline bool screenshot(const std::string &display, Image &img)
{
  const std::string base = "/tmp/vantrel-panel-" + std::to_string(::getpid());
  const std::string cmd = "timeout 20 xwd -root -silent -display " + display + " -out " + base
    + ".xwd && timeout 20 convert xwd:" + base + ".xwd png:" + base + ".png";
  const bool ran = std::system(cmd.c_str()) == 0;
  std::remove((base + ".xwd").c_str());
  if (!ran) return false;
  cairo_surface_t *s = cairo_image_surface_create_from_png((base + ".png").c_str());
  std::remove((base + ".png").c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  img.width = cairo_image_surface_get_width(s);
  img.height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char *d = cairo_image_surface_get_data(s);
  img.px.resize(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y)
    std::memcpy(&img.px[size_t(y) * size_t(img.width)], d + size_t(y) * size_t(stride),
                size_t(img.width) * 4);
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
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > tolerance) {
          ++differing;
          break;
        }
    }
  return differing;
}

} // namespace VantrelTest
