// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows back end: a child window of the host's window, drawn with Direct2D, with input
// from its window messages and the option lists in pop-up windows of their own.
#pragma once

#include "iplatformframe.hpp"

#include <memory>

namespace VSTGUI {

class Win32Frame {
public:
  // Null when `parent` is not a window or the window can not be made. The window has `size`
  // times `scale` device pixels.
  static std::unique_ptr<IPlatformFrame> create(IPlatformFrameCallback *callback, const CRect &size,
                                                void *parent, double scale = 1);
  // The window (an HWND) of a frame made by `create`, or null; and of its open pop-up list.
  static void *getWindow(const IPlatformFrame *frame);
  static void *getPopupWindow(const IPlatformFrame *frame);
};

} // namespace VSTGUI
