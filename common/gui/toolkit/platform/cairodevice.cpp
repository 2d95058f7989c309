// SPDX-License-Identifier: GPL-3.0-or-later
#include "cairodevice.hpp"
#include "pangotext.hpp"

#include <algorithm>

namespace VSTGUI {
namespace Platform {

// Carries out drawing calls on a cairo context and offers an offscreen image that is drawn on
// through the same device. Each shape call builds a path, sets the colour and then fills or
// strokes, which also empties the path for the next call. setState rebuilds transform, clip and
// line settings from nothing, so one state does not leak into the next. For an image, beginDraw
// hands out a device, and destroying that device finishes the drawing and brings the readable
// pixels up to date.
CairoDevice::CairoDevice(cairo_t *cr) : cr(cr) { cairo_save(cr); }

std::unique_ptr<CairoDevice> CairoDevice::onSurface(cairo_surface_t *surface,
                                                    std::function<void()> done)
{
  // The constructor saves the state of the new context too, so the destructor can restore in both
  // cases; ownSurface then tells it to destroy the context as well.
  auto device = std::make_unique<CairoDevice>(cairo_create(surface));
  device->ownSurface = surface;
  device->done = std::move(done);
  return device;
}

CairoDevice::~CairoDevice()
{
  // The order matters: restore needs a live context, the surface is flushed once the context is
  // gone, and the callback runs last, so it finds the drawing complete.
  cairo_restore(cr);
  if (ownSurface) {
    cairo_destroy(cr);
    cairo_surface_flush(ownSurface);
  }
  if (done) done();
}

static cairo_antialias_t antialiasOf(bool antialias)
{
  return antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE;
}

void CairoDevice::setState(const DeviceState &state)
{
  // The clip is given in coordinates without the view's origin, so the old translation must go
  // first.
  cairo_identity_matrix(cr);
  // cairo_clip can only shrink the current clip; without the reset, each state would be cut by the
  // one before.
  cairo_reset_clip(cr);
  // Drops an unfinished path, which would otherwise become part of the clip.
  cairo_new_path(cr);
  cairo_rectangle(cr, state.clip.left, state.clip.top, state.clip.getWidth(),
                  state.clip.getHeight());
  cairo_clip(cr);
  // Comes after the clip, so that only the drawing is shifted to the view's corner.
  cairo_translate(cr, state.origin.x, state.origin.y);
  cairo_set_antialias(cr, antialiasOf(state.antialias));
  cairo_set_line_width(cr, state.lineWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
}

void CairoDevice::setAntialias(bool antialias) { cairo_set_antialias(cr, antialiasOf(antialias)); }

void CairoDevice::setLineWidth(CCoord width) { cairo_set_line_width(cr, width); }

void CairoDevice::setColor(const CColor &c)
{
  cairo_set_source_rgba(cr, c.normRed(), c.normGreen(), c.normBlue(), c.normAlpha());
}

void CairoDevice::fillRect(const CRect &r, const CColor &color)
{
  cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
  setColor(color);
  cairo_fill(cr);
}

void CairoDevice::strokeRect(const CRect &r, const CColor &color)
{
  cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
  setColor(color);
  cairo_stroke(cr);
}

void CairoDevice::strokeLine(const CPoint &a, const CPoint &b, const CColor &color)
{
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  setColor(color);
  cairo_stroke(cr);
}

void CairoDevice::addPath(const CGraphicsPath &path)
{
  // Starts clean, so that only the elements of this path are painted.
  cairo_new_path(cr);
  for (const auto &e : path.getElements()) {
    switch (e.type) {
      case CGraphicsPath::ElementType::addRect:
        cairo_rectangle(cr, e.rect.left, e.rect.top, e.rect.getWidth(), e.rect.getHeight());
        break;
      case CGraphicsPath::ElementType::beginSubpath: cairo_move_to(cr, e.point.x, e.point.y); break;
      case CGraphicsPath::ElementType::addLine: cairo_line_to(cr, e.point.x, e.point.y); break;
      // Cairo's current point returns to the start of the subpath, so a line added next continues
      // from there.
      case CGraphicsPath::ElementType::closeSubpath: cairo_close_path(cr); break;
    }
  }
}

void CairoDevice::fillPath(const CGraphicsPath &path, FillRule rule, const CColor &color)
{
  addPath(path);
  cairo_set_fill_rule(
    cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  setColor(color);
  cairo_fill(cr);
  // The rule is part of the context's state, so it goes back to winding for calls that do not set
  // one.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void CairoDevice::strokePath(const CGraphicsPath &path, const CColor &color)
{
  addPath(path);
  setColor(color);
  cairo_stroke(cr);
}

void CairoDevice::drawText(const CFontDesc &font, const UTF8String &text, const CPoint &baseline,
                           const CColor &color, bool antialias)
{
  setColor(color);
  showText(cr, font, text, baseline.x, baseline.y, antialias);
}

namespace {

class CairoImage : public IOffscreenImage {
public:
  CairoImage(int width, int height, double scale) : image(CAIRO_FORMAT_ARGB32, width, height, scale)
  {
  }

  // Cairo reports a failed creation through the surface's status, not through a null pointer.
  bool ok() const { return cairo_surface_status(image.pixels) == CAIRO_STATUS_SUCCESS; }
  int getWidth() const override { return image.pixelWidth; }
  int getHeight() const override { return image.pixelHeight; }
  std::unique_ptr<IDrawDevice> beginDraw() override
  {
    // The device's end calls back into this image, so the image must outlive the device.
    return CairoDevice::onSurface(image.drawing, [this] { image.flush(); });
  }

  void readPixels(unsigned char *pixels, size_t stride, int width, int height) const override
  {
    cairo_surface_t *surface = image.pixels;
    // Pending drawing has to reach memory before the bytes are read directly.
    cairo_surface_flush(surface);
    const unsigned char *src = cairo_image_surface_get_data(surface);
    const size_t srcStride = size_t(cairo_image_surface_get_stride(surface));
    const int rows = std::max(0, std::min(height, getHeight()));
    // Four bytes a pixel, limited by the image, the request and the row length of the target. For
    // an image 100 wide, a request for 120 and a stride of 480, 400 bytes are copied and the rest
    // of the row is left untouched.
    const size_t bytes = std::min(stride, 4 * size_t(std::max(0, std::min(width, getWidth()))));
    for (int y = 0; y < rows; ++y)
      std::copy_n(src + size_t(y) * srcStride, bytes, pixels + size_t(y) * stride);
  }

  uint32_t readPixel(int x, int y) const override
  {
    // Outside the image the result is 0, the same as a fully transparent pixel.
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight()) return 0;
    cairo_surface_flush(image.pixels);
    const unsigned char *data = cairo_image_surface_get_data(image.pixels);
    const size_t stride = size_t(cairo_image_surface_get_stride(image.pixels));
    // Reads the pixel as one native 32-bit value, which in cairo's ARGB32 is premultiplied with
    // alpha in the top byte.
    return *reinterpret_cast<const uint32_t *>(data + size_t(y) * stride + size_t(x) * 4);
  }

  bool writePNG(const std::string &path) const override
  {
    return cairo_surface_write_to_png(image.pixels, path.c_str()) == CAIRO_STATUS_SUCCESS;
  }

private:
  ScaledImage image;
};

} // namespace

std::unique_ptr<IOffscreenImage> createOffscreenImage(int width, int height, double scale)
{
  auto image = std::make_unique<CairoImage>(width, height, scale);
  // Callers get null rather than an image whose surface is in an error state.
  if (!image->ok()) return nullptr;
  return image;
}
void releaseLibraries() {} // cairo and Pango keep their caches for the process

} // namespace Platform
} // namespace VSTGUI
