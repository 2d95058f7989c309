// SPDX-License-Identifier: GPL-3.0-or-later
// A caption beside a control. It holds no parameter (tag 0, no listener).
#pragma once

#include "widgetstyle.hpp"
#include "toolkit/vstgui.hpp"

#include <string>

namespace VSTGUI {

class Label : public CControl {
public:
  Label(const CRect &size, const std::string &text, const SharedPointer<CFontDesc> &font,
        const Palette &palette, CHoriTxtAlign align = kCenterText)
    : CControl(size, nullptr, 0), text(text), font(font), palette(palette), align(align)
  {
  }

  CView *newCopy() const override { return new Label(*this); }

  void draw(CDrawContext *pContext) override
  {
    pContext->setDrawMode(kAntiAliasing);
    pContext->setFont(font);
    pContext->setFontColor(palette.foreground());
    pContext->drawString(text, CRect(0, 0, getWidth(), getHeight()), align, true);
    setDirty(false);
  }

  // Without a parameter behind it, the reset gesture would only send a stray edit of tag 0.
  void dispatchEvent(Event &event) override
  {
    CView::dispatchEvent(event); // NOLINT(bugprone-parent-virtual-call): past CControl's gesture
  }

  const std::string &getText() const { return text; }
  CHoriTxtAlign getAlign() const { return align; }

protected:
  std::string text;
  SharedPointer<CFontDesc> font;
  const Palette &palette;
  CHoriTxtAlign align;
};

} // namespace VSTGUI
