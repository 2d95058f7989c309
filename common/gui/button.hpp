// SPDX-License-Identifier: GPL-3.0-or-later
// An on/off button that toggles on press. Any value other than 0 shows as on.
#pragma once

#include "togglecontrol.hpp"
#include "widgetstyle.hpp"

#include <cmath>
#include <string>

namespace VSTGUI {

template<Style style = Style::main> class ButtonBase : public ToggleControl {
public:
  using ToggleControl::ToggleControl;

  CView *newCopy() const override { return new ButtonBase(*this); }

  void draw(CDrawContext *pContext) override
  {
    const double w = getWidth();
    const double h = getHeight();
    pContext->setDrawMode(kAntiAliasing);
    pContext->setFillColor(value != 0 ? palette.highlightButton() : palette.boxBackground());
    pContext->setFrameColor(isMouseEntered ? palette.highlightButton() : palette.border());
    const double lw = isMouseEntered ? 2 * borderWidth : borderWidth;
    // Keeps a wide hover frame inside the view.
    const double inset = std::trunc(lw / 2);
    pContext->setLineWidth(lw);
    pContext->drawRect(CRect(inset, inset, w - inset, h - inset), kDrawFilledAndStroked);

    pContext->setFont(font);
    pContext->setFontColor(palette.foreground());
    pContext->drawString(label, CRect(0, 0, w, h), kCenterText, true);
    setDirty(false);
  }

public:
  double borderWidth = 1.0; // frame width when not hovered; doubled under the pointer
};

template<Style style = Style::main> class ToggleButton : public ButtonBase<style> {
public:
  using ButtonBase<style>::ButtonBase;
  CView *newCopy() const override { return new ToggleButton(*this); }
};

} // namespace VSTGUI
