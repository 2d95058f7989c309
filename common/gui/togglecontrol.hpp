// SPDX-License-Identifier: GPL-3.0-or-later
// What the toggle button and the check box share: a left press flips the value between 0 and
// 1 inside one begin/end edit (nothing on release), and a hover flag for their frames.
#pragma once

#include "widgetstyle.hpp"
#include "toolkit/vstgui.hpp"

#include <string>

namespace VSTGUI {

class ToggleControl : public CControl {
public:
  ToggleControl(const CRect &size, IControlListener *listener, int32_t tag,
                const std::string &label, const SharedPointer<CFontDesc> &font,
                const Palette &palette)
    : CControl(size, listener, tag), label(label), font(font), palette(palette)
  {
  }

  void onMouseDownEvent(MouseDownEvent &event) override
  {
    if (!event.buttonState.isLeft()) return;
    value = value != 0 ? 0.0f : 1.0f;
    // A host records automation and undo only between a begin and an end.
    beginEdit();
    valueChanged();
    endEdit();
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

  std::string label; // may be empty
  SharedPointer<CFontDesc> font;
  const Palette &palette;
  bool isMouseEntered = false;
};

} // namespace VSTGUI
