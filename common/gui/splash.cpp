// SPDX-License-Identifier: GPL-3.0-or-later
#include "splash.hpp"

#include <cmath>

namespace VSTGUI {

// Draws a splash label and the credit overlay it opens. A press on SplashLabel makes the
// CreditView visible, and a left press on the overlay hides it again; neither handler sends a
// value to the listener. In both classes the enter and exit handlers set isMouseEntered and ask
// for a redraw, and draw picks the frame's look from it. The overlay's help texts go through
// drawTextTable, which splits rows at newlines and cells at bars.
void drawTextTable(CDrawContext *pContext, const std::string &table, double left, double top)
{
  size_t row = 0;
  size_t lineStart = 0;
  // With "a|b\nc", of size 5, the rows start at 0 and 4, and the next start, 6, ends the loop. An
  // empty table passes once and draws nothing.
  while (lineStart <= table.size()) {
    size_t lineEnd = table.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = table.size();
    size_t column = 0;
    size_t cellStart = lineStart;
    while (cellStart <= lineEnd) {
      size_t cellEnd = table.find('|', cellStart);
      // The search runs through the whole table, so a bar found in a later row must be cut back to
      // this row's end.
      if (cellEnd == std::string::npos || cellEnd > lineEnd) cellEnd = lineEnd;
      if (cellEnd > cellStart) {
        pContext->drawString(
          table.substr(cellStart, cellEnd - cellStart),
          CPoint(left + Credits::columnWidth * column, top + Credits::rowHeight * row), true);
      }
      // Empty cells count too: "|x" draws x in column 1 and leaves column 0 blank.
      ++column;
      cellStart = cellEnd + 1;
    }
    ++row;
    lineStart = lineEnd + 1;
  }
}

// Keeps the palette's address, so the palette must outlive the view.
CreditView::CreditView(const CRect &size, IControlListener *listener,
                       const SharedPointer<CFontDesc> &fontTitle,
                       const SharedPointer<CFontDesc> &fontText, const Palette &palette,
                       const CreditText &text)
  : CControl(size, listener, 0)
  , fontIdTitle(fontTitle)
  , fontIdText(fontText)
  , palette(&palette)
  , text(text)
{
}

void CreditView::draw(CDrawContext *pContext)
{
  const double w = getWidth();
  const double h = getHeight();
  pContext->setDrawMode(kAntiAliasing);
  // Used only by the stroked frame at the end, which is drawn last so that it lies over text
  // reaching the edge.
  pContext->setLineWidth(8);

  pContext->setFillColor(palette->background());
  pContext->drawRect(CRect(0, 0, w, h), kDrawFilled);

  pContext->setFont(fontIdTitle);
  pContext->setFontColor(palette->foreground());
  pContext->drawString(text.title, CPoint(20, 50), true);

  pContext->setFont(fontIdText);
  pContext->drawString(text.author, CPoint(20, 90), true);
  drawTextTable(pContext, text.leftHelp, 20, 140);
  drawTextTable(pContext, text.rightHelp, 395, 140);

  // Stroked on the line 4 pixels in, the 8-pixel frame covers the view's outer 8 pixels.
  pContext->setFrameColor(isMouseEntered ? palette->highlightMain() : palette->border());
  pContext->drawRect(CRect(4, 4, w - 4, h - 4), kDrawStroked);
  setDirty(false);
}

void CreditView::onMouseDownEvent(MouseDownEvent &event)
{
  // Other buttons leave the overlay open and the event unconsumed.
  if (!event.buttonState.isLeft()) return;
  setVisible(false);
  event.consumed = true;
}

void CreditView::onMouseEnterEvent(MouseEnterEvent &event)
{
  isMouseEntered = true;
  invalid();
  event.consumed = true;
}

void CreditView::onMouseExitEvent(MouseExitEvent &event)
{
  isMouseEntered = false;
  invalid();
  event.consumed = true;
}

// The shared pointer keeps the credit view alive as long as this label. It may be null; a press
// then opens nothing.
SplashLabel::SplashLabel(const CRect &size, IControlListener *listener,
                         const SharedPointer<CreditView> &splashView, const std::string &text,
                         const SharedPointer<CFontDesc> &font, const Palette &palette)
  : CControl(size, listener, 0), splashView(splashView), text(text), font(font), palette(&palette)
{
}

void SplashLabel::draw(CDrawContext *pContext)
{
  const double w = getWidth();
  const double h = getHeight();
  pContext->setDrawMode(kAntiAliasing);
  pContext->setFillColor(palette->boxBackground());
  pContext->setFrameColor(isMouseEntered ? palette->highlightButton() : palette->border());
  const double lw = isMouseEntered ? highlightFrameWidth : frameWidth;
  pContext->setLineWidth(lw);
  // Insets the rectangle by half the line width in whole pixels: a width of 4 gives 2, so the
  // stroke covers pixels 0 to 4, and a width of 3 gives 1.
  const double d = std::trunc(lw / 2);
  pContext->drawRect(CRect(d, d, w - d, h - d), kDrawFilledAndStroked);

  pContext->setFont(font);
  pContext->setFontColor(palette->foreground());
  pContext->drawString(text, CRect(0, 0, w, h), kCenterText, true);
  setDirty(false);
}

void SplashLabel::onMouseDownEvent(MouseDownEvent &event)
{
  // Any button opens the overlay, whereas only the left one closes it.
  if (splashView) splashView->setVisible(true);
  event.consumed = true;
}

void SplashLabel::onMouseEnterEvent(MouseEnterEvent &event)
{
  isMouseEntered = true;
  // Both the colour and the width of the frame depend on the flag, so the label must be drawn
  // again.
  invalid();
  event.consumed = true;
}

void SplashLabel::onMouseExitEvent(MouseExitEvent &event)
{
  isMouseEntered = false;
  invalid();
  event.consumed = true;
}

void SplashLabel::onMouseCancelEvent(MouseCancelEvent &event)
{
  isMouseEntered = false;
  event.consumed = true;
}

} // namespace VSTGUI
