// SPDX-License-Identifier: GPL-3.0-or-later
// A square box with an optional text to its right; a left press toggles it.
#pragma once

#include "togglecontrol.hpp"
#include "widgetstyle.hpp"

#include <algorithm>
#include <string>

namespace VSTGUI {

template<Style style = Style::main> class CheckBox : public ToggleControl {
public:
  using ToggleControl::ToggleControl;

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

  // Sets the gap between box and text; negative sizes (and NaN) become 0.
  void setTextSize(double size)
  {
    textSize = size > 0 ? size : 0.0;
    invalid();
  }
  double getTextSize() const { return textSize; }

public:
  double boxSize = 10.0; // side of the square
  double borderWidth = 2.0;
  CHoriTxtAlign align = kLeftText; // of the label

protected:
  double textSize = 14.0; // sets the gap between box and label
};

} // namespace VSTGUI
