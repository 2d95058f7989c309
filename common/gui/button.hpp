// SPDX-License-Identifier: GPL-3.0-or-later
// An on/off button that toggles on press. Any value other than 0 shows as on.
#pragma once

#include "widgetstyle.hpp"
#include "toolkit/vstgui.hpp"

#include <cmath>
#include <string>

namespace VSTGUI {

template<Style style = Style::main> class ButtonBase : public CControl {
public:
  ButtonBase(const CRect &size, IControlListener *listener, int32_t tag, const std::string &label,
             const SharedPointer<CFontDesc> &font, const Palette &palette)
    : CControl(size, listener, tag), label(label), font(font), palette(palette)
  {
  }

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

  const std::string &getLabel() const { return label; }
  bool mouseEntered() const { return isMouseEntered; }

protected:
  void hover(bool entered, Event &event)
  {
    isMouseEntered = entered;
    invalid();
    event.consumed = true;
  }

  std::string label;
  SharedPointer<CFontDesc> font;
  const Palette &palette;
  bool isMouseEntered = false;

public:
  double borderWidth = 1.0; // frame width when not hovered; doubled under the pointer
};

template<Style style = Style::main> class ToggleButton : public ButtonBase<style> {
public:
  using ButtonBase<style>::ButtonBase;
  CView *newCopy() const override { return new ToggleButton(*this); }
};

} // namespace VSTGUI
