// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparamdisplay.hpp"

#include <cstdio>

namespace VSTGUI {

// Draws a control as a box with text: background, then frame, then the string from
// getDisplayText(). Subclasses change what is shown by overriding that one method, while the look
// comes from fields whose setters store the value and ask for a redraw.
CParamDisplay::CParamDisplay(const CRect &size, IControlListener *listener, int32_t tag,
                             int32_t style)
  : CControl(size, listener, tag), style(style)
{
}

void CParamDisplay::draw(CDrawContext *context)
{
  context->setDrawMode(kAntiAliasing);
  drawBack(context);
  if (!(style & kNoTextStyle)) drawText(context, getDisplayText());
  // Clears the flag that makes the frame's idle() invalidate this view again.
  setDirty(false);
}

void CParamDisplay::drawBack(CDrawContext *context)
{
  // Starts at 0, 0 because the frame has already moved the origin to this view's corner.
  CRect r(0, 0, getWidth(), getHeight());
  if (!getTransparency()) {
    context->setFillColor(backColor);
    context->drawRect(r, kDrawFilled);
  }
  if (!(style & kNoFrame) && frameWidth > 0) {
    context->setLineWidth(frameWidth);
    context->setFrameColor(frameColor);
    context->drawRect(r, kDrawStroked);
  }
}

void CParamDisplay::drawText(CDrawContext *context, const std::string &text)
{
  // Without a font there is no text, only the box.
  if (!font || text.empty()) return;
  context->setFont(font);
  context->setFontColor(fontColor);
  context->drawString(text, CRect(0, 0, getWidth(), getHeight()), horiAlign, true);
}

std::string CParamDisplay::getDisplayText() const
{
  if (valueToString) return valueToString(value);
  char buf[64];
  // The longest float has 39 digits before the point, so with sign and decimals it fits into 64
  // bytes.
  std::snprintf(buf, sizeof(buf), "%.2f", value);
  return buf;
}

void CParamDisplay::setFont(CFontDesc *newFont)
{
  font = newFont;
  invalid();
}

void CParamDisplay::setFontColor(const CColor &color)
{
  fontColor = color;
  invalid();
}

void CParamDisplay::setBackColor(const CColor &color)
{
  backColor = color;
  invalid();
}

void CParamDisplay::setFrameColor(const CColor &color)
{
  frameColor = color;
  invalid();
}

void CParamDisplay::setFrameWidth(CCoord width)
{
  frameWidth = width;
  invalid();
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
  horiAlign = align;
  invalid();
}

void CParamDisplay::setStyle(int32_t val)
{
  style = val;
  invalid();
}

// Passes no listener and tag 0.
CTextLabel::CTextLabel(const CRect &size, const UTF8String &text, int32_t style)
  : CParamDisplay(size, nullptr, 0, style), text(text)
{
}

void CTextLabel::setText(const UTF8String &newText)
{
  text = newText;
  invalid();
}

} // namespace VSTGUI
