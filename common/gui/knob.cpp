// SPDX-License-Identifier: GPL-3.0-or-later
#include "knob.hpp"

namespace VSTGUI {

KnobBase::KnobBase(const CRect &size, IControlListener *listener, int32_t tag,
                   const Palette &palette)
  : CControl(size, listener, tag), palette(palette)
{
}

float KnobBase::applyValue(double newValue)
{
  value = float(newValue);
  bounceValue();
  const float limited = value;
  // At a limit the value equals the one drawn, so the host hears nothing more. A value that
  // returns to the drawn one before the next redraw is still sent: the host has heard another.
  if (value != getOldValue() || (hasSent && value != sentValue)) {
    sentValue = limited;
    hasSent = true;
    valueChanged();
  }
  if (isDirty()) invalid();
  return limited;
}

void KnobBase::onMouseDownEvent(MouseDownEvent &event)
{
  if (!event.buttonState.isLeft()) return;
  // A press whose release never came must not open a second, never-ending edit.
  if (!isPressed) {
    beginEdit();
    dragValue = value;
  }
  isPressed = true;
  anchorPoint = event.mousePosition;
  event.consumed = true;
}

void KnobBase::onMouseMoveEvent(MouseMoveEvent &event)
{
  if (!isPressed) return;
  const double step = event.modifiers.has(ModifierKey::Shift) ? lowSensitivity : sensitivity;
  dragValue = applyValue(double(dragValue) + (anchorPoint.y - event.mousePosition.y) * step);
  anchorPoint = event.mousePosition;
  event.consumed = true;
}

void KnobBase::onMouseUpEvent(MouseUpEvent &event)
{
  if (isPressed) endEdit();
  isPressed = false;
  event.consumed = true;
}

void KnobBase::onMouseCancelEvent(MouseCancelEvent &event)
{
  if (isPressed) {
    if (isDirty()) {
      valueChanged();
      invalid();
    }
    endEdit();
  }
  isPressed = false;
  isMouseEntered = false;
  event.consumed = true;
}

void KnobBase::onMouseEnterEvent(MouseEnterEvent &event)
{
  isMouseEntered = true;
  invalid();
  event.consumed = true;
}

void KnobBase::onMouseExitEvent(MouseExitEvent &event)
{
  isMouseEntered = false;
  invalid();
  event.consumed = true;
}

void KnobBase::onMouseWheelEvent(MouseWheelEvent &event)
{
  // A drag holds an edit open; the wheel waits for it to end.
  if (isEditing() || event.deltaY == 0 || !std::isfinite(event.deltaY)) return;
  beginEdit();
  value = float(double(value) + event.deltaY * double(float(wheelSensitivity)));
  bounceValue();
  valueChanged();
  endEdit();
  invalid();
  event.consumed = true;
}

std::string knobText(double mapped, bool isDecibel, int32_t precision, int32_t offset)
{
  double x = isDecibel ? 20.0 * std::log10(mapped) : mapped;
  // Integers are shown rounded down; an infinite level stays as it is.
  if (precision == 0 && std::isfinite(x)) x = std::floor(x);
  x += offset;

  std::ostringstream os;
  os.imbue(std::locale::classic());
  os << std::fixed << std::setprecision(precision) << x;
  return os.str();
}

} // namespace VSTGUI
