// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's option menu with a frame that lights up under the pointer.
#pragma once

#include "toolkit/vstgui.hpp"

namespace VSTGUI {

class OptionMenu : public COptionMenu {
public:
  OptionMenu(const CRect &size, IControlListener *listener, int32_t tag, void *background = nullptr,
             void *backgroundWhenClicked = nullptr, int32_t style = kCheckStyle)
    : COptionMenu(size, listener, tag, background, backgroundWhenClicked, style)
  {
  }

  CView *newCopy() const override { return new OptionMenu(*this); }

  void onMouseEnterEvent(MouseEnterEvent &event) override
  {
    setFrameColor(highlightFrameColor);
    event.consumed = true;
  }

  void onMouseExitEvent(MouseExitEvent &event) override
  {
    setFrameColor(frameColor);
    event.consumed = true;
  }

  void onMouseCancelEvent(MouseCancelEvent &event) override
  {
    setFrameColor(frameColor);
    COptionMenu::onMouseCancelEvent(event);
  }

  // Sets the frame colour shown while the pointer is outside, and shows it.
  void setDefaultFrameColor(const CColor &color)
  {
    frameColor = color;
    setFrameColor(color);
  }
  void setHighlightFrameColor(const CColor &color) { highlightFrameColor = color; }
  CColor getDefaultFrameColor() const { return frameColor; }
  CColor getHighlightFrameColor() const { return highlightFrameColor; }

protected:
  // These two hide the toolkit's current frame colour of the same name on purpose: they are
  // the two colours it switches between.
  CColor frameColor{0xee, 0xee, 0xee, 0xff};
  CColor highlightFrameColor{0x00, 0x00, 0x00, 0xff};
};

} // namespace VSTGUI
