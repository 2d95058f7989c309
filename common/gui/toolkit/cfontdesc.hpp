// SPDX-License-Identifier: GPL-3.0-or-later
// A font: family, size in pixels and face bits. Shared between widgets by reference counting.
#pragma once

#include "cbaseobject.hpp"
#include "cpoint.hpp"
#include "utf8string.hpp"

#include <cstdint>
#include <memory>

namespace VSTGUI {

namespace Platform {
class PlatformFont;
}

enum CTxtFace : int32_t {
  kNormalFace = 0,
  kBoldFace = 1 << 1,
  kItalicFace = 1 << 2,
  kUnderlineFace = 1 << 3,
  kStrikethroughFace = 1 << 4,
};

class CFontDesc : public CBaseObject {
public:
  CFontDesc(const UTF8String &name = "Tinos", CCoord size = 12, int32_t style = kNormalFace);
  CFontDesc(const CFontDesc &other);
  ~CFontDesc() override;
  CFontDesc &operator=(const CFontDesc &) = delete;

  const UTF8String &getName() const { return name; }
  CCoord getSize() const { return size; }
  int32_t getStyle() const { return style; }
  void setName(const UTF8String &newName);
  void setSize(CCoord newSize);
  void setStyle(int32_t newStyle);

  // Measures with the same layout engine that draws.
  CCoord getStringWidth(const UTF8String &text) const;
  CCoord getAscent() const;
  CCoord getDescent() const;

  // The text engine's form of this font, made on first use; for the back ends only.
  const Platform::PlatformFont &getPlatformFont() const;

private:
  void dropPlatformFont();

  UTF8String name;
  CCoord size;
  int32_t style;
  mutable std::unique_ptr<Platform::PlatformFont> platformFont;
};

using CFontRef = CFontDesc *;

} // namespace VSTGUI
