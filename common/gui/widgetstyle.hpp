// SPDX-License-Identifier: GPL-3.0-or-later
// The accent that frames a widget while the pointer is over it.
#pragma once

#include "style.hpp"

#include <cstdint>

namespace VSTGUI {

using Palette = Steinberg::Vst::Palette;

enum class Style : int32_t { main = 0, accent = 1, warning = 2 };

inline const CColor &highlightColor(const Palette &palette, Style style)
{
  switch (style) {
    case Style::accent: return palette.highlightAccent();
    case Style::warning: return palette.highlightWarning();
    case Style::main:
    default: return palette.highlightMain();
  }
}

} // namespace VSTGUI
