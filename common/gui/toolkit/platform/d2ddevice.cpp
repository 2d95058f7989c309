// SPDX-License-Identifier: GPL-3.0-or-later
#include "d2ddevice.hpp"
#include "dwritetext.hpp"
#include "iplatformframe.hpp"
#include "pngfile.hpp"

#include <algorithm>
#include <vector>

namespace VSTGUI {
namespace Platform {

namespace {

// Draws through a Direct2D render target and provides offscreen images backed by WIC bitmaps. A
// device spans one BeginDraw and EndDraw pair: its constructor opens the batch, its destructor
// closes it and passes the result to onEnd. Shapes share one brush that is recoloured for each
// call, and paths are turned into geometries first. An image owns a canvas, the bitmap and the
// target on it, and returns it to a short list of spares when destroyed, from which makeCanvas
// serves later requests of equal size and scale.
D2D1_RECT_F rectOf(const CRect &r)
{
  return D2D1::RectF(float(r.left), float(r.top), float(r.right), float(r.bottom));
}

D2D1_POINT_2F pointOf(const CPoint &p) { return D2D1::Point2F(float(p.x), float(p.y)); }

} // namespace

D2DDevice::D2DDevice(ID2D1RenderTarget *target, std::function<void(HRESULT)> onEnd)
  : target(target), onEnd(std::move(onEnd))
{
  target->BeginDraw();
  target->SetTransform(D2D1::Matrix3x2F::Identity());
  // If this fails, the brush stays null and the drawing methods skip their work.
  target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &solid);
}

D2DDevice::~D2DDevice()
{
  // Direct2D wants each pushed clip popped before EndDraw.
  if (clipped) target->PopAxisAlignedClip();
  target->SetTransform(D2D1::Matrix3x2F::Identity());
  // Drawing calls return no result of their own; their errors show up here.
  const HRESULT hr = target->EndDraw();
  if (onEnd) onEnd(hr);
}

void D2DDevice::setState(const DeviceState &state)
{
  // Clips nest in Direct2D, so the previous one is popped first. At most one is pushed at a time,
  // and `clipped` records whether there is one.
  if (clipped) target->PopAxisAlignedClip();
  // The clip is in device pixels: pushed before the origin moves.
  target->SetTransform(D2D1::Matrix3x2F::Identity());
  target->PushAxisAlignedClip(rectOf(state.clip), D2D1_ANTIALIAS_MODE_ALIASED);
  clipped = true;
  target->SetTransform(D2D1::Matrix3x2F::Translation(float(state.origin.x), float(state.origin.y)));
  setAntialias(state.antialias);
  setLineWidth(state.lineWidth);
}

void D2DDevice::setAntialias(bool antialias)
{
  target->SetAntialiasMode(antialias ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE
                                     : D2D1_ANTIALIAS_MODE_ALIASED);
}

// Kept here because Direct2D takes the width with each stroke instead of storing it in the target.
void D2DDevice::setLineWidth(CCoord width) { lineWidth = float(width); }

// Returns the shared brush, or null if it could not be made. The next call changes its colour, so
// draw with it before asking for another.
ID2D1SolidColorBrush *D2DDevice::brush(const CColor &c)
{
  if (solid)
    solid->SetColor(D2D1::ColorF(float(c.normRed()), float(c.normGreen()), float(c.normBlue()),
                                 float(c.normAlpha())));
  return solid.Get();
}

void D2DDevice::fillRect(const CRect &r, const CColor &color)
{
  if (auto b = brush(color)) target->FillRectangle(rectOf(r), b);
}

void D2DDevice::strokeRect(const CRect &r, const CColor &color)
{
  if (auto b = brush(color)) target->DrawRectangle(rectOf(r), b, lineWidth);
}

void D2DDevice::strokeLine(const CPoint &a, const CPoint &b, const CColor &color)
{
  if (auto s = brush(color)) target->DrawLine(pointOf(a), pointOf(b), s, lineWidth);
}

// Translates the path into figures, each of which must be begun and ended exactly once. `open`
// tells whether a figure is under way and `start` where the latest one began. Returns null on
// failure, and the callers then draw nothing.
ComPtr<ID2D1PathGeometry> D2DDevice::geometry(const CGraphicsPath &path, FillRule rule)
{
  ComPtr<ID2D1PathGeometry> g;
  ComPtr<ID2D1GeometrySink> sink;
  ID2D1Factory *factory = d2dFactory();
  if (!factory || FAILED(factory->CreatePathGeometry(&g)) || FAILED(g->Open(&sink))) return {};
  sink->SetFillMode(rule == FillRule::evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
  bool open = false;
  CPoint start;
  // Does nothing without an open figure, so it can be called before each new start and once more
  // at the end.
  auto end = [&](D2D1_FIGURE_END how) {
    if (open) sink->EndFigure(how);
    open = false;
  };
  for (const auto &e : path.getElements()) {
    switch (e.type) {
      case CGraphicsPath::ElementType::addRect: {
        // A rectangle is a closed figure of its own, so an unfinished subpath has to end first and
        // stays unclosed.
        end(D2D1_FIGURE_END_OPEN);
        const CRect &r = e.rect;
        sink->BeginFigure(pointOf(r.getTopLeft()), D2D1_FIGURE_BEGIN_FILLED);
        const D2D1_POINT_2F corners[] = {pointOf(CPoint(r.right, r.top)),
                                         pointOf(CPoint(r.right, r.bottom)),
                                         pointOf(CPoint(r.left, r.bottom))};
        sink->AddLines(corners, 3);
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        // A line that follows the rectangle starts from its top-left corner, as it does in cairo.
        start = r.getTopLeft();
        break;
      }
      case CGraphicsPath::ElementType::beginSubpath:
        end(D2D1_FIGURE_END_OPEN);
        start = e.point;
        sink->BeginFigure(pointOf(start), D2D1_FIGURE_BEGIN_FILLED);
        open = true;
        break;
      case CGraphicsPath::ElementType::addLine:
        // A line after a closed figure starts again where that figure began.
        if (!open) {
          sink->BeginFigure(pointOf(start), D2D1_FIGURE_BEGIN_FILLED);
          open = true;
        }
        sink->AddLine(pointOf(e.point));
        break;
      // `start` is kept, since a following line may need it.
      case CGraphicsPath::ElementType::closeSubpath: end(D2D1_FIGURE_END_CLOSED); break;
    }
  }
  end(D2D1_FIGURE_END_OPEN);
  // The sink reports errors from the earlier calls on closing, and the geometry can be used only
  // after that.
  if (FAILED(sink->Close())) return {};
  return g;
}

void D2DDevice::fillPath(const CGraphicsPath &path, FillRule rule, const CColor &color)
{
  auto g = geometry(path, rule);
  auto b = brush(color);
  if (g && b) target->FillGeometry(g.Get(), b);
}

void D2DDevice::strokePath(const CGraphicsPath &path, const CColor &color)
{
  // The fill rule has no effect on an outline, so either value would do.
  auto g = geometry(path, FillRule::nonZero);
  auto b = brush(color);
  if (g && b) target->DrawGeometry(g.Get(), b, lineWidth);
}

void D2DDevice::drawText(const CFontDesc &font, const UTF8String &text, const CPoint &baseline,
                         const CColor &color, bool antialias)
{
  TextLine line = layoutText(font, text);
  auto b = brush(color);
  if (!line.layout || !b) return;
  // Text has a setting apart from that of shapes, so it is set for each text.
  target->SetTextAntialiasMode(antialias ? D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE
                                         : D2D1_TEXT_ANTIALIAS_MODE_ALIASED);
  // Direct2D places a layout by its top-left corner, so the distance down to the baseline is taken
  // off: with the baseline at y 20 and 12 below the top, the layout goes to y 8.
  target->DrawTextLayout(D2D1::Point2F(float(baseline.x), float(baseline.y) - line.baseline),
                         line.layout.Get(), b, D2D1_DRAW_TEXT_OPTIONS_NONE);
}

namespace {

// A WIC bitmap with a Direct2D target on it; pixels are premultiplied BGRA bytes, which is
// premultiplied ARGB in the native (little-endian) order. Making a target costs a Direct3D
// device (half a second under wine), so closed images leave theirs for the next image of the
// same size: an editor opened again draws at once.
struct Canvas {
  int width = 0; // pixels
  int height = 0;
  double scale = 1;
  ComPtr<IWICBitmap> bitmap;
  ComPtr<ID2D1RenderTarget> target;
};

std::vector<std::unique_ptr<Canvas>> &spareCanvases()
{
  static std::vector<std::unique_ptr<Canvas>> spares;
  return spares;
}
// Limits the memory held by unused canvases; beyond this number a closed image frees its own.
constexpr size_t maxSpareCanvases = 2;

std::unique_ptr<Canvas> makeCanvas(int w, int h, double scale)
{
  auto &spares = spareCanvases();
  for (auto it = spares.begin(); it != spares.end(); ++it) {
    // Scale has to match as well as size, because it is fixed in the target's resolution.
    if ((*it)->width != w || (*it)->height != h || (*it)->scale != scale) continue;
    // Taken out of the list, so that two images never share a canvas.
    auto canvas = std::move(*it);
    spares.erase(it);
    canvas->target->BeginDraw();
    canvas->target->Clear(D2D1::ColorF(0, 0, 0, 0)); // as blank as a new bitmap
    // Clearing also tests the old target. If it can no longer draw, the canvas is dropped and a
    // new one is made below.
    if (SUCCEEDED(canvas->target->EndDraw())) return canvas;
    break;
  }
  IWICImagingFactory *wic = wicFactory();
  ID2D1Factory *d2d = d2dFactory();
  if (!wic || !d2d || w <= 0 || h <= 0) return nullptr;
  auto canvas = std::make_unique<Canvas>();
  canvas->width = w;
  canvas->height = h;
  canvas->scale = scale;
  if (FAILED(wic->CreateBitmap(UINT(w), UINT(h), GUID_WICPixelFormat32bppPBGRA,
                               WICBitmapCacheOnLoad, &canvas->bitmap)))
    return nullptr;
  // The target's units are frame units: the views draw in them, the bitmap has `scale`
  // pixels per unit.
  const float dpi = float(96 * scale);
  // A Direct2D unit is 1/96 inch, so the resolution sets the zoom: scale 1.5 gives 144 dpi, or 1.5
  // pixels per unit.
  const auto props = D2D1::RenderTargetProperties(
    D2D1_RENDER_TARGET_TYPE_DEFAULT,
    D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpi, dpi);
  if (FAILED(d2d->CreateWicBitmapRenderTarget(canvas->bitmap.Get(), props, &canvas->target)))
    return nullptr;
  return canvas;
}

class WICImage : public IOffscreenImage {
public:
  explicit WICImage(std::unique_ptr<Canvas> canvas)
    : width(canvas->width)
    , height(canvas->height)
    , bitmap(canvas->bitmap.Get())
    , target(canvas->target.Get())
    , canvas(std::move(canvas))
  {
  }
  ~WICImage() override
  {
    auto &spares = spareCanvases();
    // With the list full, the canvas is released along with the image.
    if (spares.size() < maxSpareCanvases) spares.push_back(std::move(canvas));
  }
  WICImage(const WICImage &) = delete;
  WICImage &operator=(const WICImage &) = delete;

  int getWidth() const override { return width; }
  int getHeight() const override { return height; }
  // The device only borrows the target, so it must be destroyed before the image, whose canvas may
  // otherwise be handed out again in the middle of a drawing.
  std::unique_ptr<IDrawDevice> beginDraw() override { return std::make_unique<D2DDevice>(target); }

  void readPixels(unsigned char *pixels, size_t stride, int w, int h) const override
  {
    const int rows = std::max(0, std::min(h, height));
    // Whole pixels only, and no more than a target row can hold: a stride of 40 allows 10 columns.
    const int columns = std::max(0, std::min({w, width, int(stride / 4)}));
    // Must precede the size below, where rows - 1 would be negative for no rows.
    if (rows == 0 || columns == 0) return;
    WICRect rect{0, 0, columns, rows};
    // The last row needs only its pixels, not a full stride: 3 rows of 8 columns at stride 40 take
    // 2 * 40 + 32 = 112 bytes.
    bitmap->CopyPixels(&rect, UINT(stride), UINT(stride * size_t(rows - 1) + size_t(columns) * 4),
                       pixels);
  }

  uint32_t readPixel(int x, int y) const override
  {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    WICRect rect{x, y, 1, 1};
    uint32_t px = 0;
    if (FAILED(bitmap->CopyPixels(&rect, 4, 4, reinterpret_cast<BYTE *>(&px)))) return 0;
    return px;
  }

  bool writePNG(const std::string &path) const override
  {
    // Rows are packed without padding, so the stride is four times the width.
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    readPixels(pixels.data(), size_t(width) * 4, width, height);
    return Platform::writePNG(path, pixels.data(), width, height, size_t(width) * 4);
  }

private:
  int width;
  int height;
  // These two pointers do not own anything; the canvas does. They are declared before it because
  // members are initialised in this order, and they must be read before the canvas is moved from.
  IWICBitmap *bitmap;
  ID2D1RenderTarget *target;
  std::unique_ptr<Canvas> canvas;
};

} // namespace

std::unique_ptr<IOffscreenImage> createOffscreenImage(int width, int height, double scale)
{
  // Written this way round so that NaN is refused along with zero and negative scales.
  if (!(scale > 0)) return nullptr;
  auto canvas = makeCanvas(scaledSize(width, scale), scaledSize(height, scale), scale);
  if (!canvas) return nullptr;
  return std::make_unique<WICImage>(std::move(canvas));
}

// Frees the bitmaps and targets left by closed images. An image destroyed later fills the list
// again, so call this once the images are gone.
void releaseOffscreenCanvases() { spareCanvases().clear(); }

} // namespace Platform
} // namespace VSTGUI
