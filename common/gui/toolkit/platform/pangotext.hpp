// SPDX-License-Identifier: GPL-3.0-or-later
// Text with Pango on cairo: the text engine of the cairo back end.
#pragma once

#include "drawdevice.hpp"

#include <cairo.h>

namespace VSTGUI {
namespace Platform {

// Draws with the current cairo source; `baseline` is the left end of the base line.
void showText(cairo_t *cr, const CFontDesc &font, const UTF8String &text, double x, double baseline,
              bool antialias);

} // namespace Platform
} // namespace VSTGUI
