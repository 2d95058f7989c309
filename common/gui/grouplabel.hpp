// SPDX-License-Identifier: GPL-3.0-or-later
// A section title: centred text with a rule on each side. Tag 0, no listener.
#pragma once

#include "widgetstyle.hpp"
#include "toolkit/vstgui.hpp"

#include <string>

namespace VSTGUI {

class GroupLabel : public CControl {
public:
  GroupLabel(const CRect &size, const std::string &text, const SharedPointer<CFontDesc> &font,
             const Palette &palette)
    : CControl(size, nullptr, 0), text(text), font(font), palette(palette)
  {
  }

  CView *newCopy() const override { return new GroupLabel(*this); }

  void draw(CDrawContext *pContext) override
  {
    const double w = getWidth();
    const double h = getHeight();
    pContext->setDrawMode(kAntiAliasing);
    pContext->setFillColor(palette.background());
    pContext->drawRect(CRect(0, 0, w, h), kDrawFilled);

    pContext->setFont(font);
    pContext->setFontColor(palette.foreground());
    const double t = pContext->getStringWidth(text);
    const double textLeft = (w - t) / 2;
    const double textRight = (t + w) / 2;
    pContext->drawString(text, CRect(textLeft, 0, textRight, h), kCenterText, true);

    pContext->setFrameColor(palette.borderLabel());
    pContext->setLineWidth(lineWidth);
    pContext->drawLine(CPoint(0, h / 2), CPoint(textLeft - margin, h / 2));
    pContext->drawLine(CPoint(textRight + margin, h / 2), CPoint(w, h / 2));
    setDirty(false);
  }

  // No parameter behind it: no reset gesture.
  void dispatchEvent(Event &event) override
  {
    CView::dispatchEvent(event); // NOLINT(bugprone-parent-virtual-call): past CControl's gesture
  }

  const std::string &getText() const { return text; }

protected:
  std::string text;
  SharedPointer<CFontDesc> font;
  const Palette &palette;

public:
  double lineWidth = 2.0; // of the two rules
  double margin = 10.0;   // between the title and each rule
};

} // namespace VSTGUI
