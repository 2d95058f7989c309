// SPDX-License-Identifier: GPL-3.0-or-later
// Text with DirectWrite: the text engine of the Direct2D back end.
#pragma once

#include "drawdevice.hpp"
#include "win32libraries.hpp"

namespace VSTGUI {
namespace Platform {

// A laid-out line of text with the distance from its top to its base line.
struct TextLine {
  ComPtr<IDWriteTextLayout> layout;
  float baseline = 0;
};

// Whether the font draws with a face shipped in the bundle rather than an installed one.
bool isBundledFont(const CFontDesc &font);

// Null layout when DirectWrite is missing or the font has no usable size.
TextLine layoutText(const CFontDesc &font, const UTF8String &text);

} // namespace Platform
} // namespace VSTGUI
