// SPDX-License-Identifier: GPL-3.0-or-later
// How every window back end draws an open pop-up list: entries in rows, the hovered row
// filled with the frame colour, a check mark on the chosen one, a one-pixel frame.
#pragma once

#include "../cdrawcontext.hpp"
#include "../coptionmenu.hpp"

namespace VSTGUI {

// `width` and `height` in frame units.
inline void drawPopupList(CDrawContext &context, const PopupList &l, int hover, CCoord width,
                          CCoord height)
{
  context.setDrawMode(kAntiAliasing);
  context.setFillColor(l.backColor);
  context.drawRect(CRect(0, 0, width, height), kDrawFilled);
  for (size_t i = 0; i < l.entries.size(); ++i) {
    CRect row(0, l.entryHeight * double(i), width, l.entryHeight * double(i + 1));
    if (int(i) == hover) {
      context.setFillColor(l.frameColor);
      context.drawRect(row, kDrawFilled);
    }
    if (int(i) == l.checkedIndex) {
      context.setFrameColor(int(i) == hover ? l.backColor : l.fontColor);
      context.setLineWidth(1.5);
      CPoint c(row.left + 8, row.getCenter().y);
      context.drawLine(CPoint(c.x - 4, c.y), CPoint(c.x - 1, c.y + 3));
      context.drawLine(CPoint(c.x - 1, c.y + 3), CPoint(c.x + 4, c.y - 4));
    }
    if (l.font) {
      context.setFont(l.font);
      context.setFontColor(int(i) == hover ? l.backColor : l.fontColor);
      context.drawString(l.entries[i], CRect(row).inset(8, 0).offset(8, 0), kLeftText);
    }
  }
  context.setLineWidth(1);
  context.setFrameColor(l.frameColor);
  context.drawRect(CRect(0, 0, width, height), kDrawStroked);
}

} // namespace VSTGUI
