// SPDX-License-Identifier: GPL-3.0-or-later
// The framed name label in the panel's corner, and the credit and help overlay it opens.
// Neither holds a parameter (tag 0).
#pragma once

#include "widgetstyle.hpp"
#include "toolkit/vstgui.hpp"

#include <string>

namespace VSTGUI {

namespace Credits {
constexpr double rowHeight = 20;
constexpr double columnWidth = 180;
} // namespace Credits

// What the overlay shows; the plug-in supplies it.
struct CreditText {
  std::string title; // name and version
  std::string author;
  // Two help blocks: lines split by "\n", cells by "|".
  std::string leftHelp;
  std::string rightHelp;
};

// Draws `table` with line j's cell k starting on the base line at
// (left + columnWidth * k, top + rowHeight * j); empty cells and lines keep their place.
void drawTextTable(CDrawContext *pContext, const std::string &table, double left, double top);

class CreditView : public CControl {
public:
  CreditView(const CRect &size, IControlListener *listener,
             const SharedPointer<CFontDesc> &fontTitle, const SharedPointer<CFontDesc> &fontText,
             const Palette &palette, const CreditText &text);

  void draw(CDrawContext *pContext) override;

  // A plain left press closes the overlay; the pointer's move and release after it fall on
  // the hidden view and do nothing. Other presses are left to the editor.
  void onMouseDownEvent(MouseDownEvent &event) override;
  void onMouseEnterEvent(MouseEnterEvent &event) override;
  void onMouseExitEvent(MouseExitEvent &event) override;
  // Control + left closes it too: there is no value to reset.
  void dispatchEvent(Event &event) override
  {
    CView::dispatchEvent(event); // NOLINT(bugprone-parent-virtual-call): past CControl's gesture
  }

  bool mouseEntered() const { return isMouseEntered; }

protected:
  SharedPointer<CFontDesc> fontIdTitle;
  SharedPointer<CFontDesc> fontIdText;
  const Palette *palette;
  CreditText text;
  bool isMouseEntered = false;
};

class SplashLabel : public CControl {
public:
  SplashLabel(const CRect &size, IControlListener *listener,
              const SharedPointer<CreditView> &splashView, const std::string &text,
              const SharedPointer<CFontDesc> &font, const Palette &palette);

  void draw(CDrawContext *pContext) override;

  // Any button opens the overlay.
  void onMouseDownEvent(MouseDownEvent &event) override;
  void onMouseEnterEvent(MouseEnterEvent &event) override;
  void onMouseExitEvent(MouseExitEvent &event) override;
  void onMouseCancelEvent(MouseCancelEvent &event) override;
  // Control + left opens it too: there is no value to reset.
  void dispatchEvent(Event &event) override
  {
    CView::dispatchEvent(event); // NOLINT(bugprone-parent-virtual-call): past CControl's gesture
  }

  CreditView *getSplashView() const { return splashView; }
  const std::string &getText() const { return text; }
  bool mouseEntered() const { return isMouseEntered; }

protected:
  SharedPointer<CreditView> splashView;
  std::string text;
  SharedPointer<CFontDesc> font;
  const Palette *palette;

public:
  double frameWidth = 1;
  double highlightFrameWidth = 2;

protected:
  bool isMouseEntered = false;
};

} // namespace VSTGUI
