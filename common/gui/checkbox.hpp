// SPDX-License-Identifier: GPL-3.0-or-later
// A square box with an optional text to its right; a left press toggles it.
#pragma once

#include "widgetstyle.hpp"
#include "toolkit/vstgui.hpp"

#include <algorithm>
#include <string>

namespace VSTGUI {

template<Style style = Style::main> class CheckBox : public CControl {
public:
  CheckBox(const CRect &size, IControlListener *listener, int32_t tag, const std::string &label,
           const SharedPointer<CFontDesc> &font, const Palette &palette)
    : CControl(size, listener, tag), label(label), font(font), palette(palette)
  {
  }

  CView *newCopy() const override { return new CheckBox(*this); }

  void draw(CDrawContext *pContext) override
  {
    const double w = getWidth();
    const double h = getHeight();
    const CColor &hc = highlightColor(palette, style);
    pContext->setDrawMode(kAntiAliasing);

    pContext->setFillColor(palette.boxBackground());
    pContext->setFrameColor(isMouseEntered ? hc : palette.borderCheckbox());
    pContext->setLineWidth(borderWidth);
    pContext->drawRect(CRect(2, h / 2 - boxSize / 2, boxSize + 2, h / 2 + boxSize / 2),
                       kDrawFilledAndStroked);

    if (value != 0) {
      const double s = boxSize - 4;
      const CPoint origin((boxSize - s) / 2 + 2, h / 2 - s / 2);
      pContext->setFillColor(isMouseEntered ? hc : palette.foreground());
      pContext->drawRect(CRect(origin, CPoint(s - 1, s - 1)), kDrawFilled);
    }

    if (!label.empty()) {
      pContext->setFont(font);
      pContext->setFontColor(palette.foreground());
      pContext->drawString(label, CRect(textSize / 2 + boxSize, 0, w, h), align, true);
    }
    setDirty(false);
  }

  void onMouseDownEvent(MouseDownEvent &event) override
  {
    if (!event.buttonState.isLeft()) return;
    value = value != 0 ? 0.0f : 1.0f;
    valueChanged();
    invalid();
    event.consumed = true;
  }

  void onMouseCancelEvent(MouseCancelEvent &event) override { hover(false, event); }
  void onMouseEnterEvent(MouseEnterEvent &event) override { hover(true, event); }
  void onMouseExitEvent(MouseExitEvent &event) override { hover(false, event); }

  // Sets the gap between box and text; negative sizes (and NaN) become 0.
  void setTextSize(double size)
  {
    textSize = size > 0 ? size : 0.0;
    invalid();
  }
  double getTextSize() const { return textSize; }
  const std::string &getLabel() const { return label; }
  bool mouseEntered() const { return isMouseEntered; }

protected:
  void hover(bool entered, Event &event)
  {
    isMouseEntered = entered;
    invalid();
    event.consumed = true;
  }

  std::string label; // may be empty: then only the box is drawn

public:
  double boxSize = 10.0; // side of the square
  double borderWidth = 2.0;
  CHoriTxtAlign align = kLeftText; // of the label

protected:
  double textSize = 14.0; // sets the gap between box and label
  SharedPointer<CFontDesc> font;
  const Palette &palette;
  bool isMouseEntered = false;
};

} // namespace VSTGUI
