// SPDX-License-Identifier: GPL-3.0-or-later
// The editor of the built module in a real X11 window, on an X server of the test's own.
#include "common/gui/vstguieditor.hpp"
#include "host/plugininstance.hpp"
#include "host/pluginmodule.hpp"
#include "runloop.hpp"
#include "x11session.hpp"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;
using namespace VantrelTest;

namespace {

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
    auto kids = childWindows(c, parent);
    if (kids.size() != 1) return false;
    auto attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[0]), nullptr);
    bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    return viewable;
  };
  loop.pump(3000ms, mapped);
  ASSERT_TRUE(mapped());
  xcb_window_t editorWindow = childWindows(c, parent)[0];
  loop.pump(400ms);

  // Screenshot of the whole screen, against the same editor drawn offscreen.
  Image shot;
  ASSERT_TRUE(screenshot(server.display, shot));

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
  int inked = 0;
  for (uint32_t px : reference.px) inked += (px & 0xffffff) != 0xffffff;
  const int differing
    = differingPixels(shot, [&](int x, int y) { return reference.at(x, y); }, 1082, 740);
  std::printf("window vs offscreen: %d of %d pixels differ, %d inked\n", differing, 1082 * 740, inked);
  EXPECT_GT(inked, 500); // the reference really shows something
  EXPECT_LT(differing, 1082 * 740 / 200) << "pixels that differ from the offscreen drawing";
  EXPECT_EQ(shot.at(540, 300) & 0xffffff, 0xffffffu); // palette background, not the parent's black
  EXPECT_EQ(shot.at(100, 630) & 0xffffff, 0x000000u); // the menu's frame
  EXPECT_EQ(shot.width > 1082 ? shot.at(1100, 300) & 0xffffff : 0u, 0u); // outside: root black

  // A click on the menu opens its list in a window of its own; a click on an entry edits.
  auto before = childWindows(c, screen->root).size();
  sendButton(c, screen->root, editorWindow, true, 120, 630);
  sendButton(c, screen->root, editorWindow, false, 120, 630);
  loop.pump(300ms, [&] { return childWindows(c, screen->root).size() > before; });
  auto top = childWindows(c, screen->root);
  ASSERT_EQ(top.size(), before + 1) << "no pop-up list";
  xcb_window_t list = top.back();
  sendButton(c, screen->root, list, true, 20, 2 * 20 + 10); // third entry
  loop.pump(300ms, [&] { return childWindows(c, screen->root).size() == before; });
  EXPECT_EQ(childWindows(c, screen->root).size(), before);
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
  loop.pump(3000ms, [&] { return childWindows(c, parent).empty(); });
  EXPECT_TRUE(childWindows(c, parent).empty());
  view->setFrame(nullptr);
  view->release();
  xcb_disconnect(c);
  instance.reset();
  module.reset();
}

} // namespace
