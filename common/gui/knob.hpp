// SPDX-License-Identifier: GPL-3.0-or-later
// Number knobs: a framed box showing the value as text, edited by vertical drag, the wheel,
// a middle-button min/default/max cycle and the toolkit's Control+click reset.
#pragma once

#include "widgetstyle.hpp"
#include "toolkit/vstgui.hpp"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace VSTGUI {

class KnobBase : public CControl {
public:
  KnobBase(const CRect &size, IControlListener *listener, int32_t tag, const Palette &palette);

  CView *newCopy() const override { return new KnobBase(*this); }
  void draw(CDrawContext *) override {}

  void onMouseDownEvent(MouseDownEvent &event) override;
  void onMouseMoveEvent(MouseMoveEvent &event) override;
  void onMouseUpEvent(MouseUpEvent &event) override;
  void onMouseCancelEvent(MouseCancelEvent &event) override;
  void onMouseEnterEvent(MouseEnterEvent &event) override;
  void onMouseExitEvent(MouseExitEvent &event) override;
  void onMouseWheelEvent(MouseWheelEvent &event) override;

  bool pressed() const { return isPressed; }
  bool mouseEntered() const { return isMouseEntered; }

  // Normalized change per pixel of drag, per pixel with Shift held, per unit of wheel.
  double sensitivity = 0.004;
  double lowSensitivity = 0.0008;
  double wheelSensitivity = 0.0004;

protected:
  // Stores `newValue` as the control's 32-bit value, limits it and tells the listener when
  // it differs from what was drawn last. Returns the limited value, as it was before the
  // listener (and the host behind it) had its say.
  float applyValue(double newValue);

  CPoint anchorPoint{0, 0};
  // Where the drag has brought the value. The host may answer each step with its own value,
  // rounded to a whole number say, and the knob shows that; the drag goes on from here.
  float dragValue = 0;
  float sentValue = 0; // the value last sent by a drag step or a middle click
  bool hasSent = false;
  bool isPressed = false;
  bool isMouseEntered = false;
  const Palette &palette;
};

// Formats the number a text knob shows for a mapped value.
std::string knobText(double mapped, bool isDecibel, int32_t precision, int32_t offset);

template<typename Scale, Style style = Style::main> class TextKnob : public KnobBase {
public:
  TextKnob(const CRect &size, IControlListener *listener, int32_t tag,
           const SharedPointer<CFontDesc> &font, const Palette &palette, const Scale &scale,
           bool isDecibel = false)
    : KnobBase(size, listener, tag, palette), font(font), scale(scale), isDecibel(isDecibel)
  {
    setWantsFocus(true);
    // Single-precision constants, kept bit for bit.
    sensitivity = double(0.002f);
    lowSensitivity = double(0.0002f);
  }

  CView *newCopy() const override { return new TextKnob(*this); }

  void draw(CDrawContext *pContext) override
  {
    pContext->setDrawMode(kAntiAliasing);
    const CRect box(0, 0, getWidth(), getHeight());
    pContext->setFillColor(palette.boxBackground());
    pContext->setFrameColor(isMouseEntered ? highlightColor(palette, style) : palette.border());
    pContext->setLineWidth(borderWidth);
    pContext->drawRect(box, kDrawFilledAndStroked);

    pContext->setFont(font);
    pContext->setFontColor(palette.foreground());
    text = knobText(double(scale.map(double(getValueNormalized()))), isDecibel, precision, offset);
    pContext->drawString(text, box, kCenterText, true);

    setDirty(false);
  }

  // Adds the middle-button cycle: below the default -> default -> maximum -> minimum.
  void onMouseDownEvent(MouseDownEvent &event) override
  {
    if (event.buttonState.isMiddle()) {
      const float v = getValue();
      if (v >= getMax()) value = getMin();
      else if (v >= getDefaultValue()) value = getMax();
      else value = getDefaultValue();
      // A host records automation and undo only between a begin and an end.
      beginEdit();
      applyValue(double(value));
      endEdit();
      event.consumed = true;
      return;
    }
    KnobBase::onMouseDownEvent(event);
  }

  // The text drawn last.
  const std::string &getText() const { return text; }
  bool showsDecibel() const { return isDecibel; }

  int32_t offset = 0; // added to the shown number
  float borderWidth = 1.0f;
  int32_t precision = 0; // digits after the decimal point

protected:
  SharedPointer<CFontDesc> font;
  const Scale &scale;
  bool isDecibel = false;
  std::string text;
};

} // namespace VSTGUI
