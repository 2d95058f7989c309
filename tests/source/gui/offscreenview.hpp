// SPDX-License-Identifier: GPL-3.0-or-later
// An editor of the built module drawn into memory, as a host that renders offscreen sees it.
#pragma once

#include "common/gui/vstguieditor.hpp"
#include "runloop.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace VantrelTest {

using namespace std::chrono_literals;
using Vantrel::Host::RunLoop;

constexpr int width = 1082;
constexpr int height = 740;

// An editor of `controller` drawn into memory, with the host's run loop idling it.
class OffscreenView {
public:
  OffscreenView(Steinberg::Vst::IEditController *controller, RunLoop &loop)
    : loop(loop), pixels(width * height)
  {
    target.width = width;
    target.height = height;
    target.stride = width * 4;
    target.pixels = reinterpret_cast<unsigned char *>(pixels.data());
    view = controller->createView(Steinberg::Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    if (!view) return;
    view->setFrame(&loop);
    EXPECT_EQ(view->attached(&target, "VantrelOffscreen"), Steinberg::kResultOk);
    loop.pump(2000ms, [&] { return target.frameCount > 0; });
    EXPECT_GT(target.frameCount, 0u);
    EXPECT_NE(target.pointer, nullptr);
  }
  ~OffscreenView()
  {
    if (!view) return;
    EXPECT_EQ(view->removed(), Steinberg::kResultOk);
    EXPECT_EQ(target.pointer, nullptr); // detached views take no more input
    view->setFrame(nullptr);
    view->release();
  }

  void drag(double x, double y0, double y1)
  {
    ASSERT_NE(target.pointer, nullptr);
    using T = Steinberg::Vst::OffscreenTarget;
    EXPECT_TRUE(target.pointer(&target, T::pointerDown, x, y0, 1, 0));
    target.pointer(&target, T::pointerMove, x, (y0 + y1) / 2, 1, 0);
    target.pointer(&target, T::pointerMove, x, y1, 1, 0);
    target.pointer(&target, T::pointerUp, x, y1, 0, 0);
  }
  // Waits for the next redraw (or gives up after a while).
  void redraw()
  {
    const Steinberg::uint32 before = target.frameCount;
    loop.pump(1000ms, [&] { return target.frameCount > before; });
  }
  std::vector<uint32_t> region(int left, int top, int right, int bottom) const
  {
    std::vector<uint32_t> out;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) out.push_back(pixels[size_t(y) * width + size_t(x)]);
    return out;
  }

  Steinberg::Vst::OffscreenTarget target;

  // Delivers a left click at (x, y), then waits for the redraw it causes.
  void click(double x, double y)
  {
    ASSERT_NE(target.pointer, nullptr);
    const Steinberg::uint32 before = target.frameCount;
    target.pointer(&target, Steinberg::Vst::OffscreenTarget::pointerDown, x, y, 1, 0);
    target.pointer(&target, Steinberg::Vst::OffscreenTarget::pointerUp, x, y, 0, 0);
    loop.pump(1000ms, [&] { return target.frameCount > before; });
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + size_t(x)]; }

private:
  RunLoop &loop;
  std::vector<uint32_t> pixels;
  Steinberg::IPlugView *view = nullptr;
};

} // namespace VantrelTest
