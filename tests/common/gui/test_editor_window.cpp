// SPDX-License-Identifier: GPL-3.0-or-later
// The editor of the built module in a real X11 window, on an X server of the test's own.
#include "common/gui/vstguieditor.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "runloop.hpp"

#include "pluginterfaces/gui/iplugview.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace {

// Starts Xvfb on the first free display number; stops it on destruction.
class XServer {
public:
  XServer()
  {
    for (int n = 90; n < 190 && pid <= 0; ++n) {
      std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      struct stat st;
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
      // Wait for it to accept connections, or to die (number taken, binary missing).
      for (int i = 0; i < 100; ++i) {
        int status;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
          pid = -1;
          break;
        }
        xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
        bool ok = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (ok) return;
        ::usleep(50000);
      }
      if (missing) return;
      if (pid > 0) stop();
    }
  }
  ~XServer() { stop(); }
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

std::vector<xcb_window_t> children(xcb_connection_t *c, xcb_window_t w)
{
  std::vector<xcb_window_t> out;
  auto reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  if (!reply) return out;
  auto kids = xcb_query_tree_children(reply);
  out.assign(kids, kids + xcb_query_tree_children_length(reply));
  std::free(reply);
  return out;
}

void sendButton(xcb_connection_t *c, xcb_window_t root, xcb_window_t w, bool press, int x, int y)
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
  e.state = press ? 0 : XCB_BUTTON_MASK_1;
  e.same_screen = 1;
  xcb_send_event(c, 0, w, press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                 reinterpret_cast<const char *>(&e));
  xcb_flush(c);
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> px; // 0xAARRGGBB
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

bool readPng(const std::string &path, Image &img)
{
  cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  img.width = cairo_image_surface_get_width(s);
  img.height = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char *d = cairo_image_surface_get_data(s);
  img.px.resize(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y)
    std::memcpy(&img.px[size_t(y) * size_t(img.width)], d + y * stride, size_t(img.width) * 4);
  cairo_surface_destroy(s);
  return true;
}

TEST(EditorWindow, OpensInAnX11WindowDrawsLikeOffscreenAndAnswersClicks)
{
  XServer server;
  if (!server.running()) {
    if (server.missing) GTEST_SKIP() << "Xvfb is not installed";
    FAIL() << "could not start Xvfb";
  }
  ::setenv("DISPLAY", server.display.c_str(), 1);
  ::setenv("AppData", "/nonexistent-vantrel-style", 1);

  std::string error;
  auto module = Vantrel::Host::PluginModule::load(VANTREL_MODULE_PATH, error);
  ASSERT_TRUE(module) << error;
  auto instance = Vantrel::Host::PluginInstance::create(*module, error);
  ASSERT_TRUE(instance) << error;

  // The host's parent window.
  xcb_connection_t *c = xcb_connect(server.display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t parent = xcb_generate_id(c);
  uint32_t back = screen->black_pixel;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 1082, 740, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &back);
  xcb_map_window(c, parent);
  xcb_flush(c);

  Vantrel::Host::RunLoop loop;
  IPlugView *view = instance->controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  view->setFrame(&loop);
  ASSERT_EQ(view->attached(reinterpret_cast<void *>(uintptr_t(parent)),
                           kPlatformTypeX11EmbedWindowID),
            kResultOk);
  EXPECT_EQ(loop.timerCount(), 1u);
  EXPECT_EQ(loop.handlerCount(), 1u);
  // The editor talks to the server on a connection of its own: wait for its requests to land.
  auto mapped = [&] {
    auto kids = children(c, parent);
    if (kids.size() != 1) return false;
    auto attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[0]), nullptr);
    bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    return viewable;
  };
  loop.pump(3000ms, mapped);
  ASSERT_TRUE(mapped());
  xcb_window_t editorWindow = children(c, parent)[0];
  loop.pump(400ms);

  // Screenshot of the whole screen, against the same editor drawn offscreen.
  const std::string xwd = "/tmp/vantrel-window-" + std::to_string(::getpid());
  std::string cmd = "xwd -root -silent -display " + server.display + " -out " + xwd
                    + ".xwd && convert xwd:" + xwd + ".xwd png:" + xwd + ".png";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Image shot;
  ASSERT_TRUE(readPng(xwd + ".png", shot));
  std::remove((xwd + ".xwd").c_str());
  std::remove((xwd + ".png").c_str());

  IPlugView *offscreen = instance->controller()->createView(Vst::ViewType::kEditor);
  Image reference;
  reference.width = 1082;
  reference.height = 740;
  reference.px.resize(1082 * 740);
  Vst::OffscreenTarget target;
  target.width = 1082;
  target.height = 740;
  target.stride = 1082 * 4;
  target.pixels = reinterpret_cast<unsigned char *>(reference.px.data());
  offscreen->setFrame(&loop);
  ASSERT_EQ(offscreen->attached(&target, "VantrelOffscreen"), kResultOk);
  loop.pump(2000ms, [&] { return target.frameCount > 0; });
  ASSERT_GT(target.frameCount, 0u);

  ASSERT_GE(shot.width, 1082);
  ASSERT_GE(shot.height, 740);
  int differing = 0, inked = 0;
  for (int y = 0; y < 740; ++y)
    for (int x = 0; x < 1082; ++x) {
      uint32_t a = shot.at(x, y) & 0xffffff, b = reference.at(x, y) & 0xffffff;
      if (b != 0xffffff) ++inked;
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > 48) {
          ++differing;
          break;
        }
    }
  std::printf("window vs offscreen: %d of %d pixels differ, %d inked\n", differing, 1082 * 740, inked);
  EXPECT_GT(inked, 500); // the reference really shows something
  EXPECT_LT(differing, 1082 * 740 / 200) << "pixels that differ from the offscreen drawing";
  EXPECT_EQ(shot.at(540, 300) & 0xffffff, 0xffffffu); // palette background, not the parent's black
  EXPECT_EQ(shot.at(100, 630) & 0xffffff, 0x000000u); // the menu's frame
  EXPECT_EQ(shot.width > 1082 ? shot.at(1100, 300) & 0xffffff : 0u, 0u); // outside: root black

  // A click on the menu opens its list in a window of its own; a click on an entry edits.
  auto before = children(c, screen->root).size();
  sendButton(c, screen->root, editorWindow, true, 120, 630);
  sendButton(c, screen->root, editorWindow, false, 120, 630);
  loop.pump(300ms, [&] { return children(c, screen->root).size() > before; });
  auto top = children(c, screen->root);
  ASSERT_EQ(top.size(), before + 1) << "no pop-up list";
  xcb_window_t list = top.back();
  sendButton(c, screen->root, list, true, 20, 2 * 20 + 10); // third entry
  loop.pump(300ms, [&] { return children(c, screen->root).size() == before; });
  EXPECT_EQ(children(c, screen->root).size(), before);
  bool performed = false;
  for (const auto &r : instance->componentHandler().records())
    if (r.kind == Vantrel::Host::EditRecord::Kind::perform && r.id == 14 && r.value == 1.0)
      performed = true;
  EXPECT_TRUE(performed);
  EXPECT_EQ(instance->controller()->getParamNormalized(14), 1.0);

  offscreen->removed();
  offscreen->setFrame(nullptr);
  offscreen->release();
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(loop.timerCount(), 0u);
  EXPECT_EQ(loop.handlerCount(), 0u);
  loop.pump(3000ms, [&] { return children(c, parent).empty(); });
  EXPECT_TRUE(children(c, parent).empty());
  view->setFrame(nullptr);
  view->release();
  xcb_disconnect(c);
  instance.reset();
  module.reset();
}

} // namespace
