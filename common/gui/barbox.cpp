// SPDX-License-Identifier: GPL-3.0-or-later
#include "barbox.hpp"

#include "../dsp/scale.hpp"
#include "toolkit/cdrawcontext.hpp"
#include "toolkit/cframe.hpp"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

// Draws a row of bars, one per parameter, and lets the pointer, wheel and keys edit them. Input
// handlers turn a frame position into a box-relative one, then into a bar index and a value, store
// it through setBar and pass it to the host through sendBar or sendAll. Locks are honoured when a
// value is stored, not when it is sent. The history gets an entry when a gesture or key edit ends,
// not at each step of a drag. anchorPoint and lockPaintState carry the state of a press into the
// moves that follow it.
template<typename Scale>
BarBox<Scale>::BarBox(PlugEditor *editor, const CRect &size, std::vector<ParamID> id,
                      const Scale &scale, std::vector<double> value,
                      std::vector<double> defaultValue, const Palette &palette)
  : ArrayControl(editor, size, std::move(id), std::move(value), std::move(defaultValue))
  , palette(palette)
  , scale(scale)
{
  // Every bar needs an identifier, a value and a default: a shorter list shortens the box.
  const size_t n = std::min({this->id.size(), this->value.size(), this->defaultValue.size()});
  // The this-> matters: the plain names mean the constructor's parameters, which have already been
  // moved from.
  this->id.resize(n);
  this->value.resize(n);
  this->defaultValue.resize(n);
  // The bar heights in draw rely on values within 0..1. Defaults are kept as given and are clamped
  // when they are copied into a bar.
  for (auto &v : this->value) v = SomeDSP::clamp01(v);

  // The width is fractional, so bars fill the box exactly: 300 units over 64 bars give 4.6875 each
  // and a gap of 2, while 100 bars give 3 each and a gap of 1.
  barWidth = size.getWidth() / double(n);
  barGap = barWidth > 4 ? 2 : 1;

  barIndexText.reserve(n);
  for (size_t i = 0; i < n; ++i) barIndexText.push_back(std::to_string(i));

  // The history starts out filled with the defaults, not with the values passed in.
  history.assign(4, this->defaultValue);
  barLocked.assign(n, 0);
  activeScratch.reserve(n);
  lockedScratch.reserve(n);

  setWantsFocus(true);
  invalid();
}

template<typename Scale> CPoint BarBox<Scale>::relative(const CPoint &framePoint) const
{
  // Events carry frame coordinates while drawing and bar lookup count from the box's top left
  // corner. mousePosition and anchorPoint are both kept in this relative form.
  return framePoint - getViewSize().getTopLeft();
}

template<typename Scale> size_t BarBox<Scale>::barAt(double x) const
{
  return BarCommands::barAt(x, barWidth, barCount());
}

template<typename Scale> void BarBox<Scale>::setBar(size_t k, double v)
{
  // The lock check here covers pointer, line and wheel edits alike. Nothing is sent or redrawn, so
  // callers follow up with sendBar or sendAll and invalid.
  if (k >= barCount() || barLocked[k]) return;
  value[k] = SomeDSP::clamp01(v);
}

template<typename Scale> void BarBox<Scale>::sendBar(size_t k)
{
  if (k >= barCount() || k >= id.size()) return;
  CFrame *frame = getFrame();
  // Without a frame or an editor the new value stays in the view and the host is not told.
  if (frame == nullptr || editor == nullptr) return;
  // Begin and end bracket the change so that the host sees one complete edit gesture per bar.
  frame->beginEdit(int32_t(id[k]));
  editor->valueChanged(id[k], value[k]);
  frame->endEdit(int32_t(id[k]));
}

template<typename Scale> void BarBox<Scale>::sendAll()
{
  if (id.size() != value.size()) return;
  // Sends locked and unchanged bars too, each as its own gesture, so the host ends up with the
  // whole array whatever was edited.
  for (size_t k = 0; k < value.size(); ++k) sendBar(k);
}

template<typename Scale> void BarBox<Scale>::pushHistory()
{
  BarCommands::pushHistory(history, value);
}

template<typename Scale> void BarBox<Scale>::undo()
{
  BarCommands::undo(history, value);
  // Undo replaces values without going through setBar, so the host has to be given the full array
  // again.
  sendAll();
  invalid();
}

template<typename Scale> void BarBox<Scale>::redo()
{
  BarCommands::redo(history, value);
  sendAll();
  invalid();
}

template<typename Scale> void BarBox<Scale>::draw(CDrawContext *pContext)
{
  const double w = getWidth();
  const double h = getHeight();
  const size_t n = barCount();

  pContext->setDrawMode(kAntiAliasing);
  pContext->setFillColor(palette.boxBackground());
  pContext->drawRect(CRect(0, 0, w, h), kDrawFilled);

  // Bars grow from the zero line towards their value.
  const double yz = float((1.0 - double(zeroLevel)) * h);
  for (size_t i = 0; i < n; ++i) {
    const double left = double(i) * barWidth;
    // y grows downward. With h = 100 and a zero level of 0.5, yz is 50: a value of 0.75 gives yv =
    // 25 and a bar from 25 to 50, a value of 0.25 gives yv = 75 and a bar from 50 to 75. The min
    // and max below keep the rectangle upright on either side of the line.
    const double yv = h - h * value[i];
    pContext->setFillColor(barLocked[i] ? palette.foregroundInactive() : palette.highlightMain());
    pContext->drawRect(CRect(left, std::min(yv, yz), left + barWidth - barGap, std::max(yv, yz)),
                       kDrawFilled);
  }

  // Indices and lock letters are left out when bars are narrower than 12 units; the inactive
  // colour still marks a locked bar.
  if (barWidth >= 12 && indexFont) {
    pContext->setFont(indexFont);
    pContext->setFontColor(palette.foreground());
    for (size_t i = 0; i < n; ++i) {
      const double left = double(i) * barWidth;
      const double right = left + barWidth - barGap;
      pContext->drawString(barIndexText[i].c_str(), CRect(left, h - 16, right, h - 4));
      if (barLocked[i]) pContext->drawString("L", CRect(left, 0, right, 16));
    }
  }

  pContext->setLineWidth(borderWidth);
  pContext->setFrameColor(palette.border());
  pContext->drawRect(CRect(0, 0, w, h), kDrawStroked);

  if (isMouseEntered) {
    const size_t k = barAt(mousePosition.x);
    // The pointer can be inside the view and still map to no bar, in which case neither highlight
    // nor text is drawn.
    if (k < n) {
      pContext->setFillColor(palette.overlayHighlight());
      pContext->drawRect(CRect(double(k) * barWidth, 0, double(k + 1) * barWidth, h), kDrawFilled);

      char number[64];
      // Shows the raw value from the scale rather than the normalized one, with six decimals, such
      // as "#3: 0.500000".
      std::snprintf(number, sizeof(number), "%f", double(scale.map(value[k])));
      infoText = "#" + std::to_string(k) + ": " + number;
      if (nameFont) pContext->setFont(nameFont);
      pContext->setFontColor(palette.overlay());
      pContext->drawString(infoText.c_str(), CRect(0, 0, w, h));

      if (barLocked[k]) {
        if (indexFont) pContext->setFont(indexFont);
        pContext->drawString("Locked", CRect(0, 0, w, 40));
      }
    }
  } else {
    if (nameFont) pContext->setFont(nameFont);
    pContext->setFontColor(palette.overlay());
    pContext->drawString(name.c_str(), CRect(0, 0, w, h));
  }

  const double zeroY = h - double(zeroLevel) * h;
  pContext->setFrameColor(palette.overlay());
  pContext->setLineWidth(1);
  pContext->drawLine(CPoint(0, zeroY), CPoint(w, zeroY));

  setDirty(false);
}

template<typename Scale> void BarBox<Scale>::openContextMenu(MouseDownEvent &event, size_t k)
{
  if (editor == nullptr || k >= id.size()) return;
  auto controller = editor->getController();
  if (controller == nullptr) return;
  IComponentHandler *handler = controller->getComponentHandler();
  if (handler == nullptr) return;
  // The context menu belongs to an optional host interface. A host that lacks it gets no menu, and
  // the event stays unconsumed.
  FUnknownPtr<IComponentHandler3> handler3(handler);
  if (!handler3) return;

  ParamID pid = id[k];
  IContextMenu *menu = handler3->createContextMenu(static_cast<IPlugView *>(editor.get()), &pid);
  if (menu == nullptr) return;
  // The menu takes the event's own position, not the box-relative mousePosition.
  menu->popup(UCoord(event.mousePosition.x), UCoord(event.mousePosition.y));
  // createContextMenu hands over a reference, which has to be given back once the popup call
  // returns.
  menu->release();
  event.consumed = true;
}

template<typename Scale> void BarBox<Scale>::onMouseDownEvent(MouseDownEvent &event)
{
  // A right press leaves before focus, anchor and values are touched, so opening the menu cannot
  // edit a bar.
  if (event.buttonState.isRight()) {
    mousePosition = relative(event.mousePosition);
    openContextMenu(event, barAt(mousePosition.x));
    return;
  }

  if (editor != nullptr && editor->getFrame() != nullptr) editor->getFrame()->setFocusView(this);
  mousePosition = relative(event.mousePosition);
  anchorPoint = mousePosition;

  const bool shift = event.modifiers.has(ModifierKey::Shift);
  const bool control = event.modifiers.has(ModifierKey::Control);
  if (event.buttonState.isMiddle() && shift && control) {
    const size_t k = barAt(mousePosition.x);
    if (k < barCount()) {
      barLocked[k] = barLocked[k] ? 0 : 1;
      // The state just given to the pressed bar is what paintLocks spreads over the others during
      // the drag: starting on an unlocked bar locks, starting on a locked one unlocks.
      lockPaintState = barLocked[k];
    } else {
      lockPaintState = false;
    }
  } else {
    editAtPoint(mousePosition, control, shift);
  }

  invalid();
  event.consumed = true;
}

template<typename Scale>
void BarBox<Scale>::editAtPoint(const CPoint &point, bool control, bool shift)
{
  const size_t k = barAt(point.x);
  if (k >= barCount() || barLocked[k]) return;
  // Control alone restores the default. Control with shift uses the pointer height, which is why
  // the freehand drag in onMouseMoveEvent passes true for both.
  setBar(k, control && !shift ? defaultValue[k] : valueAtHeight(point.y));
  sendBar(k);
  invalid();
}

template<typename Scale> void BarBox<Scale>::paintLocks()
{
  if (anchorPoint.x > mousePosition.x) std::swap(anchorPoint, mousePosition);
  // Signed indices keep a position left of the box distinct from bar 0. With 8 bars, a = -2 and b
  // = 2 clamp to bars 0 to 2, while a range wholly off one side changes nothing.
  int64_t a = BarCommands::signedBarAt(anchorPoint.x, barWidth);
  int64_t b = BarCommands::signedBarAt(mousePosition.x, barWidth);
  const int64_t last = int64_t(barCount()) - 1;
  if ((a < 0 && b < 0) || a > last) return;
  a = std::clamp<int64_t>(a, 0, last);
  b = std::clamp<int64_t>(b, 0, last);
  for (int64_t i = a; i <= b; ++i) barLocked[size_t(i)] = lockPaintState;
  invalid();
}

template<typename Scale> void BarBox<Scale>::onMouseMoveEvent(MouseMoveEvent &event)
{
  mousePosition = relative(event.mousePosition);
  const bool shift = event.modifiers.has(ModifierKey::Shift);
  const bool control = event.modifiers.has(ModifierKey::Control);

  if (event.buttonState.isLeft()) {
    if (shift && control) editAtPoint(mousePosition, true, true);
    else drawLine(anchorPoint, mousePosition, event.modifiers);
    // Moving the anchor makes each segment start where the last one ended, so bars that a fast
    // pointer jumps over between two events are still filled.
    anchorPoint = mousePosition;
    event.consumed = true;
  } else if (event.buttonState.isMiddle()) {
    if (shift && control) {
      paintLocks();
    } else if (shift) {
      // Holding x at the anchor confines the drag to one bar, however far the pointer strays
      // sideways.
      mousePosition.x = anchorPoint.x;
      editAtPoint(mousePosition, false, false);
    } else {
      // The anchor is not moved here, so each event draws a fresh straight line from the same
      // starting point to the pointer.
      drawLine(anchorPoint, mousePosition, event.modifiers);
    }
    event.consumed = true;
  }
  invalid();
}

template<typename Scale>
void BarBox<Scale>::drawLine(CPoint p1, CPoint p2, const Modifiers &modifiers)
{
  // Orders the local copies only, so a leftward stroke takes the same path as a rightward one.
  if (p2.x < p1.x) std::swap(p1, p2);
  const size_t n = barCount();
  const size_t i0 = barAt(p1.x);
  const size_t i1 = barAt(p2.x);
  if (i0 >= n || i1 >= n) return;

  const bool control = modifiers.has(ModifierKey::Control);
  if (i0 == i1) {
    if (barLocked[i0]) return;
    setBar(i0, control ? defaultValue[i0] : valueAtHeight(anchorPoint.y));
    sendBar(i0);
    invalid();
    return;
  }

  if (control) {
    // Writes the values directly, so the lock has to be tested here instead of in setBar.
    for (size_t i = i0; i <= i1; ++i)
      if (!barLocked[i]) value[i] = SomeDSP::clamp01(defaultValue[i]);
    sendAll();
    return;
  }

  // The line runs from the left edge of bar i0 + 1 to the left edge of bar i1 and is read at the
  // centres of the bars in between; kept in single precision like the pointer positions.
  const float y1 = float(p1.y);
  const float y2 = float(p2.y);
  setBar(i0, valueAtHeight(y1));
  setBar(i1, valueAtHeight(y2));
  const float span = float(i1 - i0 - 1);
  for (size_t p = i0 + 1; p < i1; ++p) {
    // For i0 = 2, i1 = 5, y1 = 10 and y2 = 50 the span is 2: bar 3 gets 10 + 40 * 0.25 = 20 and
    // bar 4 gets 10 + 40 * 0.75 = 40. Neighbouring bars make the span 0, but then the loop has no
    // bar to visit and the division never runs.
    const float y = y1 + (y2 - y1) * (float(p - i0) - 0.5f) / span;
    setBar(p, valueAtHeight(y));
  }
  sendAll();
  invalid();
}

template<typename Scale> void BarBox<Scale>::onMouseUpEvent(MouseUpEvent &event)
{
  sendAll();
  // Moves send values but record nothing, so a whole drag becomes one step for undo.
  pushHistory();
  event.consumed = true;
}

template<typename Scale> void BarBox<Scale>::onMouseCancelEvent(MouseCancelEvent &event)
{
  // A cancelled gesture keeps its edits rather than rolling them back, but only while the view is
  // marked dirty, a mark that draw clears at its end.
  if (isDirty()) {
    sendAll();
    pushHistory();
    invalid();
  }
  event.consumed = true;
}

template<typename Scale> void BarBox<Scale>::onMouseEnterEvent(MouseEnterEvent &event)
{
  isMouseEntered = true;
  invalid();
  event.consumed = true;
}

template<typename Scale> void BarBox<Scale>::onMouseExitEvent(MouseExitEvent &event)
{
  // Gives up the focus taken on press. onKeyboardEvent also checks isMouseEntered, so keys act
  // only while the pointer is over the box.
  if (editor != nullptr && editor->getFrame() != nullptr) editor->getFrame()->setFocusView(nullptr);
  isMouseEntered = false;
  invalid();
  event.consumed = true;
}

template<typename Scale> void BarBox<Scale>::onMouseWheelEvent(MouseWheelEvent &event)
{
  if (event.deltaY == 0) return;
  // Uses the position stored by the last press or move, not one from the wheel event.
  const size_t k = barAt(mousePosition.x);
  if (k >= barCount()) return;
  // Consumed before the lock test, so scrolling over a locked bar does nothing here and is still
  // marked as handled.
  event.consumed = true;
  if (barLocked[k]) return;
  const double step = event.modifiers.has(ModifierKey::Shift) ? fineWheelStep : wheelStep;
  // setBar clamps the sum, so scrolling past either end stops at 0 or 1. No history entry is made
  // for a wheel step.
  setBar(k, value[k] + event.deltaY * step);
  sendBar(k);
  invalid();
}

template<typename Scale> void BarBox<Scale>::onKeyboardEvent(KeyboardEvent &event)
{
  if (event.type != EventType::KeyDown || !isMouseEntered) return;
  event.consumed = true;

  const size_t k = BarCommands::pointedBar(mousePosition.x, barWidth, barCount());
  BarCommands::BarArray bars{value,         defaultValue,  barLocked,
                             activeScratch, lockedScratch, double(zeroLevel)};
  // Undo and redo send and redraw by themselves and must not push, or stepping through the history
  // would add to it. An edit changes value in place, so it is sent and recorded here.
  switch (
    BarCommands::applyKey(bars, k, event.character, event.modifiers.has(ModifierKey::Shift))) {
    case BarCommands::KeyResult::none: return;
    case BarCommands::KeyResult::undo: undo(); return;
    case BarCommands::KeyResult::redo: redo(); return;
    case BarCommands::KeyResult::edited:
      invalid();
      sendAll();
      pushHistory();
      return;
  }
}

// The member definitions live in this source file, so a box with another scale type needs its own
// instantiation here or it will not link.
template class BarBox<SomeDSP::LinearScale<double>>;

} // namespace Vst
} // namespace Steinberg
