// SPDX-License-Identifier: GPL-3.0-or-later
// The editor of the built module in a real X11 window, on an X server of the test's own.
#include "hostfixture.hpp"
#include "tests/support/offscreenview.hpp"
#include "tests/support/x11editor.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <vector>

namespace VantrelTest {
namespace {

using EditorWindow = X11Session;

TEST_F(EditorWindow, OpensInAnX11WindowDrawsLikeOffscreenAndAnswersClicks)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto instance = createInstance(*module);
  ASSERT_TRUE(instance);

  const xcb_window_t parent = makeParent();
  IPlugView *view = attach(instance->controller(), parent);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(loop.timerCount(), 1u);
  EXPECT_EQ(loop.handlerCount(), 1u);
  const xcb_window_t editorWindow = shownEditor(parent);
  ASSERT_NE(editorWindow, 0u);
  loop.pump(400ms);

  // Screenshot of the whole screen, against the same editor drawn offscreen.
  Image shot;
  ASSERT_TRUE(screenshot(server.display, shot));
  ASSERT_GE(shot.width, width);
  ASSERT_GE(shot.height, height);
  {
    OffscreenView reference(instance->controller(), loop);
    int inked = 0;
    for (uint32_t px : reference.region(0, 0, width, height)) inked += (px & 0xffffff) != 0xffffff;
    const int differing = differingPixels(
      shot, [&](int x, int y) { return reference.at(x, y); }, width, height);
    std::printf("window vs offscreen: %d of %d pixels differ, %d inked\n", differing,
                width * height, inked);
    EXPECT_GT(inked, 500); // the reference really shows something
    EXPECT_LT(differing, width * height / 200) << "pixels that differ from the offscreen drawing";
  }
  EXPECT_EQ(shot.at(540, 300) & 0xffffff, 0xffffffu); // palette background, not the parent's black
  EXPECT_EQ(shot.at(100, 630) & 0xffffff, 0x000000u); // the menu's frame
  EXPECT_EQ(shot.width > width ? shot.at(1100, 300) & 0xffffff : 0u, 0u); // outside: root black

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

  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(loop.timerCount(), 0u);
  EXPECT_EQ(loop.handlerCount(), 0u);
  loop.pump(3000ms, [&] { return childWindows(c, parent).empty(); });
  EXPECT_TRUE(childWindows(c, parent).empty());
  view->setFrame(nullptr);
  view->release();
  instance.reset();
  module.reset();
}

} // namespace
} // namespace VantrelTest
