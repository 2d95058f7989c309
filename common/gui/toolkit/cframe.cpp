// SPDX-License-Identifier: GPL-3.0-or-later
#include "cframe.hpp"
#include "cdrawcontext.hpp"
#include "cgraphicspath.hpp"
#include "ifocusdrawing.hpp"

#include <algorithm>

namespace VSTGUI {

// Runs the root of a window: it owns the platform frame, keeps the child list and turns platform
// events, redraws and idle ticks into calls on the children. Mouse downs, moves and ups go to the
// observers first, then to the view holding the pointer or the topmost one hit. Changes are
// reported through invalidRect() and drawing comes back through platformDrawRect(). The focus,
// mouse-down and mouse-over pointers are raw and shared by these paths, so a child that leaves
// must be cleared from them, which removeView() does through forgetPointers().
CFrame::CFrame(const CRect &size, VSTGUIEditorInterface *editor) : CView(size), editor(editor) {}

CFrame::~CFrame()
{
  mouseObservers.clear();
  // A drag still held ends its edit while its view is still here.
  cancelMouseDown();
  // The children go before the window, so their removed() still finds a platform frame; an open
  // option menu needs it to close its list.
  removeAll(true);
  close();
}

void CFrame::cancelMouseDown()
{
  if (!mouseDownView) return;
  MouseCancelEvent cancel;
  // The guard keeps the view alive if its handler removes it. Clearing the pointer before the
  // dispatch means a nested call finds nothing left to cancel.
  SharedPointer<CView> guard(mouseDownView);
  mouseDownView = nullptr;
  guard->dispatchEvent(cancel);
}

bool CFrame::open(void *parent, PlatformType type, const PlatformFrameConfig *config)
{
  if (platformFrame) return false;
  CRect bounds(0, 0, getWidth(), getHeight());
  platformFrame = createPlatformFrame(this, bounds, parent, type, config);
  if (!platformFrame) return false;
  // invalidRect() ignores requests without a platform frame, so the first full redraw must be
  // asked for after the assignment.
  invalid();
  return true;
}

void CFrame::close()
{
  if (!platformFrame) return;
  cancelMouseDown();
  mouseOverView = nullptr;
  auto gone = std::move(platformFrame); // popups report back while `platformFrame` is null
  gone.reset();
}

bool CFrame::addView(CView *view)
{
  // When this fails nothing is stored, and the reference stays with the caller.
  if (!view || !view->attached(this)) return false;
  children.push_back(view);
  view->invalid();
  return true;
}

void CFrame::forgetPointers(CView *view)
{
  if (focusView == view) {
    // Cleared before the callback, so looseFocus() already sees a frame without focus.
    focusView = nullptr;
    view->looseFocus();
  }
  if (mouseDownView == view) mouseDownView = nullptr;
  if (mouseOverView == view) mouseOverView = nullptr;
}

bool CFrame::removeView(CView *view, bool withForget)
{
  auto it = std::find(children.begin(), children.end(), view);
  if (it == children.end()) return false;
  // Leaves the list before any callback runs, so code called from looseFocus() or removed() no
  // longer finds the view here. forget() comes last because it may delete the view.
  children.erase(it);
  forgetPointers(view);
  invalidRect(view->getViewSize());
  view->removed(this);
  if (withForget) view->forget();
  return true;
}

void CFrame::removeAll(bool withForget)
{
  while (!children.empty()) removeView(children.back(), withForget);
}

CView *CFrame::getViewAt(const CPoint &where, bool mouseEnabledOnly) const
{
  // Walks backwards because the last child is drawn on top. With mouseEnabledOnly, a view that
  // refuses the mouse lets the click through to the one below.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    CView *v = *it;
    if (!v->isVisible() || (mouseEnabledOnly && !v->getMouseEnabled())) continue;
    if (v->hitTest(where)) return v;
  }
  return nullptr;
}

void CFrame::setBackgroundColor(const CColor &color)
{
  backgroundColor = color;
  invalid();
}

static CRect focusArea(const CView *view, CCoord width)
{
  // Adds the focus width plus one, 3 for the default width of 2, so focus drawing that reaches
  // outside the view is redrawn too.
  return CRect(view->getViewSize()).extend(width + 1, width + 1);
}

void CFrame::setFocusView(CView *view)
{
  if (view == focusView) return;
  CView *old = focusView;
  // Stored before the callbacks, so both views see the new focus when they ask the frame.
  focusView = view;
  if (old) {
    old->looseFocus();
    if (focusDrawing) invalidRect(focusArea(old, focusWidth));
  }
  if (view) {
    view->takeFocus();
    if (focusDrawing) invalidRect(focusArea(view, focusWidth));
  }
}

void CFrame::setFocusDrawingEnabled(bool state)
{
  focusDrawing = state;
  // Needed in both directions: switching on paints the focus, switching off wipes it.
  if (focusView) invalidRect(focusArea(focusView, focusWidth));
}

void CFrame::registerMouseObserver(IMouseObserver *observer)
{
  // Null and repeated observers are ignored, so one observer is not told twice about the same
  // event.
  if (observer
      && std::find(mouseObservers.begin(), mouseObservers.end(), observer) == mouseObservers.end())
    mouseObservers.push_back(observer);
}

void CFrame::unregisterMouseObserver(IMouseObserver *observer)
{
  mouseObservers.erase(std::remove(mouseObservers.begin(), mouseObservers.end(), observer),
                       mouseObservers.end());
}

void CFrame::beginEdit(int32_t tag)
{
  if (editor) editor->beginEdit(tag);
}

void CFrame::endEdit(int32_t tag)
{
  if (editor) editor->endEdit(tag);
}

void CFrame::idle()
{
  if (!platformFrame) return;
  // Dirty views become invalid rectangles before the platform's idle(), so they are included in
  // this pass.
  for (CView *v : children)
    if (v->isVisible() && v->isDirty()) invalidRect(v->getViewSize());
  platformFrame->idle();
}

void CFrame::invalidRect(const CRect &rect)
{
  if (!platformFrame) return;
  CRect r = rect;
  // Cuts the rectangle to the frame: in a frame 200 wide, 190 to 210 becomes 190 to 200. One
  // wholly outside ends up empty and is dropped.
  r.bound(CRect(0, 0, getWidth(), getHeight()));
  if (!r.isEmpty()) platformFrame->invalidRect(r);
}

void CFrame::drawRect(CDrawContext *context, const CRect &updateRect)
{
  context->saveGlobalState();
  context->setClipRect(updateRect);
  context->setFillColor(backgroundColor);
  context->drawRect(updateRect, kDrawFilled);

  auto drawFocus = [&]() {
    // Runs in frame coordinates, outside any child's Transform. Nothing is drawn if the focus view
    // is hidden, lacks IFocusDrawing or gives no path.
    auto fd = dynamic_cast<IFocusDrawing *>(focusView);
    if (!fd || !focusView->isVisible()) return;
    SharedPointer<CGraphicsPath> path = makeOwned<CGraphicsPath>();
    if (!fd->getFocusPath(*path)) return;
    context->saveGlobalState();
    context->setClipRect(updateRect);
    context->setDrawMode(kAntiAliasing);
    context->setFillColor(focusColor);
    // Even-odd filling leaves doubly enclosed areas open, so an outline inside another gives a
    // ring and the view stays visible.
    context->drawGraphicsPath(path, CDrawContext::kPathFilledEvenOdd);
    context->restoreGlobalState();
  };
  bool focusOnTop = focusDrawing && focusView && dynamic_cast<IFocusDrawing *>(focusView)
    && dynamic_cast<IFocusDrawing *>(focusView)->drawFocusOnTop();

  // Iterates over a copy, so a draw call that changes the child list can't invalidate the loop.
  for (CView *v : std::vector<CView *>(children)) {
    if (!v->isVisible()) continue;
    const CRect &r = v->getViewSize();
    CRect area = CRect(r).bound(updateRect);
    if (area.isEmpty()) continue;
    context->saveGlobalState();
    {
      CDrawContext::Transform t(*context, CGraphicsTransform().translate(r.left, r.top));
      // The overlap is shifted to the view's own origin: for a view at left 100 and an update from
      // 90 to 130, area is 100 to 130 and local is 0 to 30.
      CRect local = CRect(area).offset(-r.left, -r.top);
      context->setClipRect(local);
      v->drawRect(context, local);
    }
    context->restoreGlobalState();
    // Drawn right after its view, so later siblings may cover it; the on-top variant waits until
    // all children are done.
    if (focusDrawing && v == focusView && !focusOnTop) drawFocus();
  }
  if (focusOnTop) drawFocus();
  context->restoreGlobalState();
}

void CFrame::platformDrawRect(CDrawContext *context, const CRect &updateRect)
{
  drawRect(context, updateRect);
}

void CFrame::notifyObserver(MouseEvent &event)
{
  // The copy lets an observer unregister itself during the call. The first one to consume the
  // event hides it from those after it.
  for (auto observer : std::vector<IMouseObserver *>(mouseObservers)) {
    observer->onMouseEvent(event, this);
    if (event.consumed) return;
  }
}

void CFrame::setMouseOver(CView *view, const MousePositionEvent *source)
{
  if (view == mouseOverView) return;
  // Both views are held because the handlers below may remove them.
  SharedPointer<CView> old(mouseOverView);
  SharedPointer<CView> next(view);
  mouseOverView = view;
  if (old) {
    MouseExitEvent exit;
    if (source) {
      exit.mousePosition = source->mousePosition;
      exit.modifiers = source->modifiers;
    }
    old->dispatchEvent(exit);
    for (auto observer : std::vector<IMouseObserver *>(mouseObservers))
      observer->onMouseExited(old, this);
  }
  // The exit handlers may have moved the pointer on or removed the view, so it gets its enter
  // event only if it is still the current one.
  if (next && mouseOverView == view) {
    MouseEnterEvent enter;
    if (source) {
      enter.mousePosition = source->mousePosition;
      enter.modifiers = source->modifiers;
    }
    next->dispatchEvent(enter);
    for (auto observer : std::vector<IMouseObserver *>(mouseObservers))
      observer->onMouseEntered(next, this);
  }
}

void CFrame::updateMouseOver(const CPoint &where, const MousePositionEvent &source)
{
  setMouseOver(getViewAt(where, true), &source);
}

void CFrame::platformOnEvent(Event &event)
{
  switch (event.type) {
    case EventType::MouseDown: {
      auto &e = static_cast<MouseDownEvent &>(event);
      notifyObserver(e);
      if (e.consumed) return;
      // A second button pressed during a drag goes to the view that already holds the pointer, and
      // the focus stays as it is.
      SharedPointer<CView> target(mouseDownView ? mouseDownView : getViewAt(e.mousePosition, true));
      if (!target) return;
      if (!mouseDownView && target->wantsFocus()) setFocusView(target);
      target->dispatchEvent(e);
      // Only a view that consumed the press, and is still a child after its handler ran, gets the
      // coming moves and the up.
      if (e.consumed && std::find(children.begin(), children.end(), target.get()) != children.end())
        mouseDownView = target;
      return;
    }
    case EventType::MouseMove: {
      auto &e = static_cast<MouseMoveEvent &>(event);
      notifyObserver(e);
      if (e.consumed) return;
      // During a drag the holder gets the moves even when the pointer is outside it, and
      // mouse-over stays frozen.
      if (mouseDownView) {
        SharedPointer<CView> target(mouseDownView);
        target->dispatchEvent(e);
        return;
      }
      updateMouseOver(e.mousePosition, e);
      if (SharedPointer<CView> target{mouseOverView}) target->dispatchEvent(e);
      return;
    }
    case EventType::MouseUp: {
      auto &e = static_cast<MouseUpEvent &>(event);
      notifyObserver(e);
      SharedPointer<CView> target(mouseDownView);
      // The hold ends even if an observer consumed the event. Mouse-over is brought up to date
      // afterwards, since it stood still during the drag.
      mouseDownView = nullptr;
      if (!e.consumed && target) target->dispatchEvent(e);
      updateMouseOver(e.mousePosition, e);
      return;
    }
    case EventType::MouseCancel: {
      SharedPointer<CView> target(mouseDownView);
      mouseDownView = nullptr;
      if (target) target->dispatchEvent(event);
      return;
    }
    case EventType::MouseWheel: {
      auto &e = static_cast<MouseWheelEvent &>(event);
      SharedPointer<CView> target(getViewAt(e.mousePosition, true));
      if (target) target->dispatchEvent(e);
      return;
    }
    case EventType::MouseEnter: {
      auto &e = static_cast<MouseEnterEvent &>(event);
      if (!mouseDownView) updateMouseOver(e.mousePosition, e);
      return;
    }
    case EventType::MouseExit: platformOnMouseLeave(); return;
    case EventType::KeyDown:
    case EventType::KeyUp:
      if (SharedPointer<CView> target{focusView}) target->dispatchEvent(event);
      return;
    default: return;
  }
}

void CFrame::platformOnMouseLeave()
{
  // A drag may leave the window without ending; mouse-over is then settled by the mouse up.
  if (!mouseDownView) setMouseOver(nullptr, nullptr);
}

} // namespace VSTGUI
