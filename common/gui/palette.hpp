// SPDX-License-Identifier: GPL-3.0-or-later
// Interim palette: the built-in colours only. Superseded by the style-file palette.
#pragma once

#include "common/gui/toolkit/ccolor.hpp"

namespace Steinberg {
namespace Vst {

class Palette {
public:
  VSTGUI::CColor foreground() const { return {0, 0, 0, 255}; }
  VSTGUI::CColor foregroundInactive() const { return {0, 0, 0, 255}; }
  VSTGUI::CColor boxBackground() const { return {255, 255, 255, 255}; }
  VSTGUI::CColor border() const { return {0, 0, 0, 255}; }
  VSTGUI::CColor highlightMain() const { return {0x0b, 0xa4, 0xf1, 255}; }
  VSTGUI::CColor overlay() const { return {0, 0, 0, 0x88}; }
  VSTGUI::CColor overlayHighlight() const { return {0, 255, 0, 0x33}; }
};

} // namespace Vst
} // namespace Steinberg
