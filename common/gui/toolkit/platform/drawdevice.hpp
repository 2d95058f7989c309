// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the draw context and a drawing library. The draw context keeps the state
// that widgets see (colours, fonts, origin, clip) and asks a device for pixels; the text engine
// of the same library measures text for fonts and the context. One library is built in: cairo
// with Pango on Linux, Direct2D with DirectWrite on Windows.
#pragma once

#include "../ccolor.hpp"
#include "../cgraphicspath.hpp"
#include "../crect.hpp"
#include "../utf8string.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace VSTGUI {

class CFontDesc;

namespace Platform {

struct TextMetrics {
  double width = 0;   // advance of the text
  double ascent = 0;  // of the font, above the base line
  double descent = 0; // of the font, below the base line
};

// The text engine's own form of a font, made once per font and dropped when the font changes.
class PlatformFont {
public:
  virtual ~PlatformFont() = default;
};

std::unique_ptr<PlatformFont> makePlatformFont(const CFontDesc &font);
TextMetrics measureText(const CFontDesc &font, const UTF8String &text);

struct DeviceState {
  CRect clip;    // device pixels
  CPoint origin; // device position of the coordinates' (0, 0)
  bool antialias = false;
  CCoord lineWidth = 1;
};

enum class FillRule { nonZero, evenOdd };

// A surface being drawn; the drawing is finished when the device is destroyed. Coordinates
// are relative to the state's origin; lines are stroked with butt caps and mitre joins.
class IDrawDevice {
public:
  virtual ~IDrawDevice() = default;
  virtual void setState(const DeviceState &state) = 0;
  virtual void setAntialias(bool antialias) = 0;
  virtual void setLineWidth(CCoord width) = 0;

  virtual void fillRect(const CRect &rect, const CColor &color) = 0;
  virtual void strokeRect(const CRect &rect, const CColor &color) = 0;
  virtual void strokeLine(const CPoint &start, const CPoint &end, const CColor &color) = 0;
  virtual void fillPath(const CGraphicsPath &path, FillRule rule, const CColor &color) = 0;
  virtual void strokePath(const CGraphicsPath &path, const CColor &color) = 0;
  // `baseline` is the left end of the text's base line.
  virtual void drawText(const CFontDesc &font, const UTF8String &text, const CPoint &baseline,
                        const CColor &color, bool antialias) = 0;
};

// An image in memory: what the offscreen frame draws into. At a scale factor the views draw
// in frame units while the image holds their size times the scale in pixels (lines and text
// drawn at the scale, not zoomed).
class IOffscreenImage {
public:
  virtual ~IOffscreenImage() = default;
  virtual int getWidth() const = 0; // pixels
  virtual int getHeight() const = 0;
  virtual std::unique_ptr<IDrawDevice> beginDraw() = 0;
  // Copies the top-left `width` x `height` pixels (clipped to the image) as 32-bit
  // premultiplied ARGB in native byte order, `stride` bytes per row.
  virtual void readPixels(unsigned char *pixels, size_t stride, int width, int height) const = 0;
  // The pixel at (x, y) as premultiplied ARGB; 0 outside the image.
  virtual uint32_t readPixel(int x, int y) const = 0;
  virtual bool writePNG(const std::string &path) const = 0;
};

// `width` x `height` frame units at `scale` pixels per unit (each side `scaledSize`); null
// when the library can not make such an image.
std::unique_ptr<IOffscreenImage> createOffscreenImage(int width, int height, double scale = 1);

// Lets go of what the library keeps for the whole module (factories, private fonts); called
// when the toolkit shuts down.
void releaseLibraries();

} // namespace Platform
} // namespace VSTGUI
