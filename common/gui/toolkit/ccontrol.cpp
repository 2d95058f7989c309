// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccontrol.hpp"
#include "cframe.hpp"
#include "cgraphicspath.hpp"

#include <algorithm>

namespace VSTGUI {

// Keeps a control's value, its edit bracket and its dirty state, and reports user changes to an
// optional listener and the enclosing frame. A change runs beginEdit, setValue, valueChanged,
// endEdit; setValue alone notifies nobody. The listener is a raw pointer, not owned, so it must
// outlive the control or be replaced.
CControl::CControl(const CRect &size, IControlListener *listener, int32_t tag)
  : CView(size), tag(tag), listener(listener)
{
}

// A copy does not inherit an edit in progress.
CControl::CControl(const CControl &other)
  : CView(other)
  , value(other.value)
  , vmin(other.vmin)
  , vmax(other.vmax)
  , defaultValue(other.defaultValue)
  , oldValue(other.oldValue)
  , tag(other.tag)
  , listener(other.listener)
{
}

void CControl::setValueNormalized(float val)
{
  val = std::clamp(val, 0.0f, 1.0f);
  // With a range of -1 to 1, 0.25 becomes -1 + 0.25 * 2 = -0.5.
  setValue(vmin + val * getRange());
}

float CControl::getValueNormalized() const
{
  float range = getRange();
  if (range == 0) return 0;
  return (value - vmin) / range;
}

void CControl::beginEdit()
{
  if (editing++ != 0) return;
  if (listener) listener->controlBeginEdit(this);
  if (auto f = getFrame()) f->beginEdit(tag);
}

void CControl::endEdit()
{
  // An end without a begin is ignored, so the count cannot go negative.
  if (editing <= 0) return;
  if (--editing != 0) return;
  // Mirrors beginEdit: the listener is told first there and last here.
  if (auto f = getFrame()) f->endEdit(tag);
  if (listener) listener->controlEndEdit(this);
}

void CControl::valueChanged()
{
  if (listener) listener->valueChanged(this);
}

void CControl::bounceValue()
{
  // Ordering the bounds keeps clamp valid when min is greater than max.
  value = std::clamp(value, std::min(vmin, vmax), std::max(vmin, vmax));
}

bool CControl::isDirty() const { return value != oldValue || CView::isDirty(); }

void CControl::setDirty(bool state)
{
  CView::setDirty(state);
  if (!state) oldValue = value;
}

void CControl::dispatchEvent(Event &event)
{
  if (event.type == EventType::MouseDown) {
    auto &down = static_cast<MouseDownEvent &>(event);
    if (down.buttonState.isLeft() && down.modifiers.is(ModifierKey::Control)) {
      // A control already at its default opens no edit, yet the press is still consumed.
      if (getDefaultValue() != getValue()) {
        beginEdit();
        setValue(getDefaultValue());
        valueChanged();
        endEdit();
        setDirty();
      }
      down.consumed = true;
      return;
    }
  }
  CView::dispatchEvent(event);
}

bool CControl::getFocusPath(CGraphicsPath &path)
{
  if (!wantsFocus()) return false;
  CRect r = getViewSize();
  if (r.isEmpty()) return false;
  CCoord width = getFrame() ? getFrame()->getFocusWidth() : 2;
  // Two nested rectangles: filled with the even-odd rule, only the ring between them is painted.
  path.addRect(r);
  path.addRect(CRect(r).extend(width, width));
  return true;
}

} // namespace VSTGUI
