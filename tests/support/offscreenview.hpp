// SPDX-License-Identifier: GPL-3.0-or-later
// An editor of the built module drawn into memory, as a host that renders offscreen sees it.
#pragma once

#include "common/gui/vstguieditor.hpp"
#include "runloop.hpp"
#include "tests/support/panelsize.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace VantrelTest {

using namespace std::chrono_literals;
using Vantrel::Host::RunLoop;

// An editor of `controller` drawn into memory, with the host's run loop idling it. Given a
// scale factor, the host sets it before attaching and the image takes the view's size.
class OffscreenView {
public:
  OffscreenView(Steinberg::Vst::IEditController *controller, RunLoop &loop,
                std::optional<double> scale = std::nullopt)
    : loop(loop)
  {
    view = controller->createView(Steinberg::Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    if (!view) return;
    view->setFrame(&loop);
    if (scale && !setScale(*scale)) return;
    Steinberg::ViewRect size;
    if (view->getSize(&size) == Steinberg::kResultOk) {
      w = size.getWidth();
      h = size.getHeight();
    } else {
      ADD_FAILURE() << "the view has no size";
    }
    pixels.assign(size_t(w) * size_t(h), 0);
    target.width = Steinberg::uint32(w);
    target.height = Steinberg::uint32(h);
    target.stride = Steinberg::uint32(w) * 4;
    target.pixels = reinterpret_cast<unsigned char *>(pixels.data());
    EXPECT_EQ(view->attached(&target, "VantrelOffscreen"), Steinberg::kResultOk);
    loop.pump(3000ms, [&] { return target.frameCount > 0; });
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
  OffscreenView(const OffscreenView &) = delete;
  OffscreenView &operator=(const OffscreenView &) = delete;

  // One pointer event, in image pixels.
  void pointer(Steinberg::int32 type, double x, double y, Steinberg::int32 buttons)
  {
    ASSERT_NE(target.pointer, nullptr);
    target.pointer(&target, type, x, y, buttons, 0);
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
  // Delivers a left click at (x, y), then waits for the redraw it causes.
  void click(double x, double y)
  {
    ASSERT_NE(target.pointer, nullptr);
    const Steinberg::uint32 before = target.frameCount;
    target.pointer(&target, Steinberg::Vst::OffscreenTarget::pointerDown, x, y, 1, 0);
    target.pointer(&target, Steinberg::Vst::OffscreenTarget::pointerUp, x, y, 0, 0);
    loop.pump(1000ms, [&] { return target.frameCount > before; });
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
      for (int x = left; x < right; ++x) out.push_back(at(x, y));
    return out;
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }

  Steinberg::Vst::OffscreenTarget target;
  int w = width, h = height; // the image's size

private:
  bool setScale(double factor)
  {
    Steinberg::IPlugViewContentScaleSupport *scaling = nullptr;
    EXPECT_EQ(view->queryInterface(Steinberg::IPlugViewContentScaleSupport::iid,
                                   reinterpret_cast<void **>(&scaling)),
              Steinberg::kResultOk);
    if (!scaling) return false;
    EXPECT_EQ(scaling->setContentScaleFactor(float(factor)), Steinberg::kResultOk);
    scaling->release();
    return true;
  }

  RunLoop &loop;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(width) * size_t(height));
  Steinberg::IPlugView *view = nullptr;
};

} // namespace VantrelTest
