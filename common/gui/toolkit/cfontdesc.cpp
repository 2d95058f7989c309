// SPDX-License-Identifier: GPL-3.0-or-later
#include "cfontdesc.hpp"
#include "platform/drawdevice.hpp"

namespace VSTGUI {

// Holds a font's name, size and style next to a platform font that is built only when asked for.
// The three setters store their value and then drop the built font, so the next getPlatformFont()
// makes one that matches; text measuring is passed on to the platform layer.
CFontDesc::CFontDesc(const UTF8String &name, CCoord size, int32_t style)
  : name(name), size(size), style(style)
{
}

// A copy is a new object with a reference count of its own, not the original's.
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
CFontDesc::CFontDesc(const CFontDesc &other)
  : CBaseObject(), name(other.name), size(other.size), style(other.style)
{
}

CFontDesc::~CFontDesc() = default;

void CFontDesc::dropPlatformFont() { platformFont.reset(); }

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

const Platform::PlatformFont &CFontDesc::getPlatformFont() const
{
  // The cache is mutable so this const getter can fill it. The reference dies with the next setter
  // call, so don't keep it across one.
  if (!platformFont) platformFont = Platform::makePlatformFont(*this);
  return *platformFont;
}

CCoord CFontDesc::getStringWidth(const UTF8String &text) const
{
  return Platform::measureText(*this, text).width;
}

CCoord CFontDesc::getAscent() const { return Platform::measureText(*this, "").ascent; }
CCoord CFontDesc::getDescent() const { return Platform::measureText(*this, "").descent; }

} // namespace VSTGUI
