// SPDX-License-Identifier: GPL-3.0-or-later
// The base of everything on the window. A view lives in its frame's coordinates; when it draws,
// the context's origin is the view's own top-left corner and drawing is clipped to the view.
#pragma once

#include "cbaseobject.hpp"
#include "crect.hpp"
#include "events.hpp"

namespace VSTGUI {

class CDrawContext;
class CFrame;

class CView : public CBaseObject {
public:
  explicit CView(const CRect &size);
  CView(const CView &other);
  ~CView() override;

  virtual CView *newCopy() const { return new CView(*this); }

  // Drawing. `draw` is in view coordinates; `drawRect` receives the part to redraw, also in
  // view coordinates.
  virtual void draw(CDrawContext *context);
  virtual void drawRect(CDrawContext *context, const CRect &updateRect);

  // Events. The default handlers leave the event unconsumed; `dispatchEvent` routes by type.
  virtual void dispatchEvent(Event &event);
  virtual void onMouseDownEvent(MouseDownEvent &) {}
  virtual void onMouseMoveEvent(MouseMoveEvent &) {}
  virtual void onMouseUpEvent(MouseUpEvent &) {}
  virtual void onMouseCancelEvent(MouseCancelEvent &) {}
  virtual void onMouseEnterEvent(MouseEnterEvent &) {}
  virtual void onMouseExitEvent(MouseExitEvent &) {}
  virtual void onMouseWheelEvent(MouseWheelEvent &) {}
  virtual void onKeyboardEvent(KeyboardEvent &) {}
  // `where` in frame coordinates.
  virtual bool hitTest(const CPoint &where) const { return size.pointInside(where); }

  const CRect &getViewSize() const { return size; }
  virtual void setViewSize(const CRect &rect, bool invalid = true);
  CCoord getWidth() const { return size.getWidth(); }
  CCoord getHeight() const { return size.getHeight(); }

  virtual void setVisible(bool state);
  bool isVisible() const { return visible; }
  virtual void setMouseEnabled(bool state) { mouseEnabled = state; }
  bool getMouseEnabled() const { return mouseEnabled; }
  virtual void setTransparency(bool state) { transparent = state; }
  bool getTransparency() const { return transparent; }
  virtual void setWantsFocus(bool state) { focusWanted = state; }
  bool wantsFocus() const { return focusWanted; }

  virtual bool isDirty() const { return dirty; }
  virtual void setDirty(bool state = true) { dirty = state; }
  // Asks the frame to redraw the whole view.
  virtual void invalid() { invalidRect(size); }
  // `rect` in frame coordinates.
  virtual void invalidRect(const CRect &rect);

  // Focus notifications from the frame.
  virtual void takeFocus() {}
  virtual void looseFocus() {}

  CFrame *getFrame() const { return frame; }
  bool isAttached() const { return frame != nullptr; }
  // Called by the frame when the view is added or removed.
  virtual bool attached(CFrame *parent);
  virtual bool removed(CFrame *parent);

private:
  CRect size;
  CFrame *frame = nullptr;
  bool visible = true;
  bool mouseEnabled = true;
  bool transparent = false;
  bool focusWanted = false;
  bool dirty = false;
};

} // namespace VSTGUI
