// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the mouse on a whole frame; sees down, move and up events before any view does.
#pragma once

#include "events.hpp"

namespace VSTGUI {

class CView;
class CFrame;

class IMouseObserver {
public:
  virtual ~IMouseObserver() = default;
  virtual void onMouseEntered(CView *view, CFrame *frame) = 0;
  virtual void onMouseExited(CView *view, CFrame *frame) = 0;
  // Consuming the event keeps it from the views.
  virtual void onMouseEvent(MouseEvent &event, CFrame *frame) {}
};

} // namespace VSTGUI
