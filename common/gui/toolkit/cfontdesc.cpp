// SPDX-License-Identifier: GPL-3.0-or-later
#include "cfontdesc.hpp"
#include "platform/textlayout.hpp"

#include <pango/pangocairo.h>

namespace VSTGUI {

CFontDesc::CFontDesc(const UTF8String &name, CCoord size, int32_t style)
  : name(name), size(size), style(style)
{
}

CFontDesc::CFontDesc(const CFontDesc &other)
  : CBaseObject(), name(other.name), size(other.size), style(other.style)
{
}

CFontDesc::~CFontDesc() { dropPlatformFont(); }

void CFontDesc::dropPlatformFont()
{
  if (platformFont) pango_font_description_free(static_cast<PangoFontDescription *>(platformFont));
  platformFont = nullptr;
}

void CFontDesc::setName(const UTF8String &newName)
{
  name = newName;
  dropPlatformFont();
}

void CFontDesc::setSize(CCoord newSize)
{
  size = newSize;
  dropPlatformFont();
}

void CFontDesc::setStyle(int32_t newStyle)
{
  style = newStyle;
  dropPlatformFont();
}

void *CFontDesc::getPlatformFont() const
{
  if (!platformFont) {
    auto desc = pango_font_description_new();
    pango_font_description_set_family(desc, name.data());
    // Sizes are pixels, as on the window.
    pango_font_description_set_absolute_size(desc, (size > 0 ? size : 0) * PANGO_SCALE);
    pango_font_description_set_weight(
      desc, (style & kBoldFace) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
      desc, (style & kItalicFace) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    platformFont = desc;
  }
  return platformFont;
}

CCoord CFontDesc::getStringWidth(const UTF8String &text) const
{
  return Platform::measureText(*this, text).width;
}

CCoord CFontDesc::getAscent() const { return Platform::measureText(*this, "").ascent; }
CCoord CFontDesc::getDescent() const { return Platform::measureText(*this, "").descent; }

} // namespace VSTGUI
