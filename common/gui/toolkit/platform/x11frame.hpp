// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 back end: a child window of the host's window, drawn with cairo over xcb, with input
// read on the host's run loop.
#pragma once

#include "iplatformframe.hpp"

#include <memory>

namespace VSTGUI {

class X11Frame {
public:
  // Null when the display can not be opened or `parent` is not a window.
  static std::unique_ptr<IPlatformFrame> create(IPlatformFrameCallback *callback, const CRect &size,
                                                void *parent, Steinberg::Linux::IRunLoop *runLoop,
                                                double scale = 1);
  // The window id of a frame made by `create`, or 0.
  static uint32_t getWindowId(const IPlatformFrame *frame);
};

} // namespace VSTGUI
