// SPDX-License-Identifier: GPL-3.0-or-later
// Text layout with Pango, shared by the font measuring and the draw context.
#pragma once

#include "../cfontdesc.hpp"

struct _cairo;

namespace VSTGUI {
namespace Platform {

struct TextMetrics {
  double width = 0; // advance of the text
  double ascent = 0; // of the font, above the base line
  double descent = 0; // of the font, below the base line
};

TextMetrics measureText(const CFontDesc &font, const UTF8String &text);
// Draws with the current cairo source; `baseline` is the left end of the base line.
void showText(_cairo *cr, const CFontDesc &font, const UTF8String &text, double x,
              double baseline, bool antialias);

} // namespace Platform
} // namespace VSTGUI
