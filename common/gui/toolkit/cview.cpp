// SPDX-License-Identifier: GPL-3.0-or-later
#include "cview.hpp"
#include "cdrawcontext.hpp"
#include "cframe.hpp"

namespace VSTGUI {

// Supplies the default behaviour of a view: routing events to handlers, asking for redraws and
// keeping the link to the frame. Redraw requests go through invalidRect to the frame set by
// attached, and are dropped while there is none. Setters that change what is seen request the
// redraw themselves.
CView::CView(const CRect &size) : size(size) {}

// A copy is not on any frame.
CView::CView(const CView &other)
  : CBaseObject(other)
  , size(other.size)
  , visible(other.visible)
  , mouseEnabled(other.mouseEnabled)
  , transparent(other.transparent)
  , focusWanted(other.focusWanted)
  , dirty(other.dirty)
{
}

CView::~CView() = default;

void CView::draw(CDrawContext *) { setDirty(false); }

// The default ignores the update rectangle and draws the whole view.
void CView::drawRect(CDrawContext *context, const CRect &) { draw(context); }

void CView::dispatchEvent(Event &event)
{
  // The casts are unchecked: an event's type must match its actual class.
  switch (event.type) {
    case EventType::MouseDown: onMouseDownEvent(static_cast<MouseDownEvent &>(event)); break;
    case EventType::MouseMove: onMouseMoveEvent(static_cast<MouseMoveEvent &>(event)); break;
    case EventType::MouseUp: onMouseUpEvent(static_cast<MouseUpEvent &>(event)); break;
    case EventType::MouseCancel: onMouseCancelEvent(static_cast<MouseCancelEvent &>(event)); break;
    case EventType::MouseEnter: onMouseEnterEvent(static_cast<MouseEnterEvent &>(event)); break;
    case EventType::MouseExit: onMouseExitEvent(static_cast<MouseExitEvent &>(event)); break;
    case EventType::MouseWheel: onMouseWheelEvent(static_cast<MouseWheelEvent &>(event)); break;
    case EventType::KeyDown:
    case EventType::KeyUp: onKeyboardEvent(static_cast<KeyboardEvent &>(event)); break;
    default: break;
  }
}

void CView::setViewSize(const CRect &rect, bool invalidate)
{
  // Asked twice, since the old area must be repainted as well as the new one.
  if (invalidate) invalid();
  size = rect;
  if (invalidate) invalid();
}

void CView::setVisible(bool state)
{
  if (visible == state) return;
  visible = state;
  invalidRect(size); // whatever lies below shows again, or this view appears
}

void CView::invalidRect(const CRect &rect)
{
  if (frame) frame->invalidRect(rect);
}

bool CView::attached(CFrame *parent)
{
  // A view belongs to one frame at a time and must be removed before it can join another.
  if (frame) return false;
  frame = parent;
  return true;
}

bool CView::removed(CFrame *parent)
{
  // Only the frame that holds the view can release it; otherwise the link stays.
  if (frame != parent) return false;
  frame = nullptr;
  return true;
}

} // namespace VSTGUI
