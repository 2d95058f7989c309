// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between a frame and the window system. A back end owns the window (or image), calls
// back into the frame to draw and to deliver input, and shows pop-up lists.
#pragma once

#include "../ccolor.hpp"
#include "../crect.hpp"
#include "../events.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Steinberg {
namespace Linux {
class IRunLoop;
}
} // namespace Steinberg

namespace VSTGUI {

class CDrawContext;
struct PopupList;

// Device pixels for `logical` frame units at scale factor `scale` (at least one).
inline int scaledSize(double logical, double scale)
{
  return std::max(1, int(std::lround(logical * scale)));
}

enum class PlatformType {
  kHWND,             // Windows: the parent is an HWND
  kX11EmbedWindowID, // X11: the parent is a window id
  kOffscreen,        // an image in memory, for tests and snapshots
  kDefaultNative,
};

// Extra information for opening a frame.
struct PlatformFrameConfig {
  Steinberg::Linux::IRunLoop *runLoop = nullptr; // X11: the host's run loop
  double scaleFactor = 1;                        // device pixels per frame unit, as the host asked
};

class IPlatformFrameCallback {
public:
  virtual ~IPlatformFrameCallback() = default;
  // Draw `updateRect` (frame coordinates) into `context`, whose origin is the frame's.
  virtual void platformDrawRect(CDrawContext *context, const CRect &updateRect) = 0;
  virtual void platformOnEvent(Event &event) = 0;
  // Pointer left the window, or a grab was lost.
  virtual void platformOnMouseLeave() = 0;
};

class IPlatformFrame {
public:
  virtual ~IPlatformFrame() = default;
  virtual PlatformType getType() const = 0;
  // Frame coordinates; redrawn at the next `idle` or sooner.
  virtual void invalidRect(const CRect &rect) = 0;
  // Redraw what is invalid and pump the back end.
  virtual void idle() = 0;
  // Shows the list; the back end calls `list.onResult` exactly once.
  virtual bool showPopup(const PopupList &list) = 0;
  virtual void closePopup() = 0;
  // Device pixels per frame unit: the window or image becomes the frame's size times `scale`
  // and everything is redrawn; pointer positions reach the frame divided by it.
  virtual void setScaleFactor(double scale) = 0;
};

std::unique_ptr<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback *callback,
                                                    const CRect &size, void *parent,
                                                    PlatformType type,
                                                    const PlatformFrameConfig *config);

} // namespace VSTGUI
