// SPDX-License-Identifier: GPL-3.0-or-later
// The window root. Children are drawn in the order they were added (later ones on top); the
// frame hit-tests, tracks the pointer, routes events and redraws what was invalidated.
#pragma once

#include "ccolor.hpp"
#include "cview.hpp"
#include "imouseobserver.hpp"
#include "platform/iplatformframe.hpp"
#include "vstguieditorinterface.hpp"

#include <memory>
#include <vector>

namespace VSTGUI {

class CFrame : public CView,
               public IPlatformFrameCallback {
public:
  CFrame(const CRect &size, VSTGUIEditorInterface *editor);
  ~CFrame() override;
  CFrame(const CFrame &) = delete;
  CFrame &operator=(const CFrame &) = delete;
  CView *newCopy() const override { return nullptr; }

  // Opens the window (or image) on `parent`. False if already open or the back end failed.
  bool open(void *parent, PlatformType type = PlatformType::kDefaultNative,
            const PlatformFrameConfig *config = nullptr);
  // Closes the window; the children stay.
  void close();
  bool isOpen() const { return platformFrame != nullptr; }
  IPlatformFrame *getPlatformFrame() const { return platformFrame.get(); }

  // Takes over the caller's reference.
  bool addView(CView *view);
  // Drops the frame's reference when `withForget` is true.
  bool removeView(CView *view, bool withForget = true);
  void removeAll(bool withForget = true);
  size_t getNbViews() const { return children.size(); }
  CView *getView(size_t index) const { return index < children.size() ? children[index] : nullptr; }
  // Topmost visible child under `where` (frame coordinates); with `mouseEnabledOnly` only
  // children that take the mouse.
  CView *getViewAt(const CPoint &where, bool mouseEnabledOnly = false) const;

  void setBackgroundColor(const CColor &color);
  CColor getBackgroundColor() const { return backgroundColor; }

  void setFocusView(CView *view);
  CView *getFocusView() const { return focusView; }
  void setFocusWidth(CCoord width) { focusWidth = width; }
  CCoord getFocusWidth() const { return focusWidth; }
  void setFocusColor(const CColor &color) { focusColor = color; }
  CColor getFocusColor() const { return focusColor; }
  void setFocusDrawingEnabled(bool state);
  bool focusDrawingEnabled() const { return focusDrawing; }

  void registerMouseObserver(IMouseObserver *observer);
  void unregisterMouseObserver(IMouseObserver *observer);

  void beginEdit(int32_t tag);
  void endEdit(int32_t tag);
  VSTGUIEditorInterface *getEditor() const { return editor; }

  // Redraws what was invalidated; the editor calls it every 16 ms.
  void idle();
  void invalidRect(const CRect &rect) override;
  void invalid() override { invalidRect(getViewSize()); }

  // Draws `updateRect` (frame coordinates) of the background and the children.
  void drawRect(CDrawContext *context, const CRect &updateRect) override;

  // The view that took the last mouse down and gets the moves and the up; the view under the
  // pointer.
  CView *getMouseDownView() const { return mouseDownView; }
  CView *getMouseOverView() const { return mouseOverView; }

  // Input from the back end (also used by tests to inject events).
  void platformOnEvent(Event &event) override;
  void platformDrawRect(CDrawContext *context, const CRect &updateRect) override;
  void platformOnMouseLeave() override;

private:
  void dispatchMouse(MouseEvent &event);
  void updateMouseOver(const CPoint &where, const MousePositionEvent &source);
  void setMouseOver(CView *view, const MousePositionEvent *source);
  void notifyObserver(MouseEvent &event);
  void forgetPointers(CView *view);
  // The view that holds the pointer gets a cancel (and ends what it began).
  void cancelMouseDown();

  VSTGUIEditorInterface *editor;
  std::unique_ptr<IPlatformFrame> platformFrame;
  std::vector<CView *> children;
  std::vector<IMouseObserver *> mouseObservers;
  CColor backgroundColor = kBlackCColor;
  CView *focusView = nullptr;
  CView *mouseDownView = nullptr;
  CView *mouseOverView = nullptr;
  CCoord focusWidth = 2;
  CColor focusColor{100, 100, 255, 200};
  bool focusDrawing = false;
};

} // namespace VSTGUI
