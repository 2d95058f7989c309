// SPDX-License-Identifier: GPL-3.0-or-later
#include "offscreen.hpp"
#include "drawregion.hpp"

#include <algorithm>
#include <cairo.h>

namespace VSTGUI {

// Keeps a frame's picture in memory and stands in for a window. Invalid rectangles gather in one
// region in frame units until idle draws them through the callback; pixel reads then see the
// result. A pop-up list is not drawn here but held as a copy until an entry is chosen or it is
// dismissed, and both ways end in finishPopup. The helpers at the end build input events and hand
// them straight to the frame.
OffscreenFrame::OffscreenFrame(IPlatformFrameCallback *callback, const CRect &size, double scale)
  : callback(callback), width(int(size.getWidth())), height(int(size.getHeight()))
{
  setScaleFactor(scale);
}

// A list still open gets its result, -1, before the frame goes away.
OffscreenFrame::~OffscreenFrame() { dismissPopup(); }

void OffscreenFrame::setScaleFactor(double newScale)
{
  scale = newScale;
  // A new image replaces the old one and its pixels, so the whole frame becomes invalid; nothing
  // is drawn until the next idle. A 100 x 50 frame at scale 1.5 gets 150 x 75 pixels.
  image = std::make_unique<ScaledImage>(CAIRO_FORMAT_ARGB32, width, height, scale);
  invalidRect(CRect(0, 0, width, height));
}

int OffscreenFrame::getWidth() const { return image->pixelWidth; }
int OffscreenFrame::getHeight() const { return image->pixelHeight; }
_cairo_surface *OffscreenFrame::getSurface() const { return image->pixels; }

void OffscreenFrame::invalidRect(const CRect &rect)
{
  CRect r = rect;
  // Bounding comes after rounding, so the rounded rectangle cannot reach outside the frame.
  r.makeIntegral().bound(CRect(0, 0, width, height));
  invalidRegion.unite(r);
}

void OffscreenFrame::idle()
{
  // The region is emptied before the callback runs, so whatever is invalidated during drawing
  // waits for the next idle.
  if (!drawInvalidRegion(callback, image->drawing, width, height, invalidRegion).isEmpty())
    image->flush();
}

void OffscreenFrame::renderAll()
{
  invalidRect(CRect(0, 0, width, height));
  idle();
}

CColor OffscreenFrame::getPixel(int x, int y) const
{
  // Coordinates here are image pixels, not frame units.
  if (x < 0 || y < 0 || x >= image->pixelWidth || y >= image->pixelHeight)
    return CColor(0, 0, 0, 0);
  cairo_surface_t *surface = image->pixels;
  cairo_surface_flush(surface);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  uint32_t px = *reinterpret_cast<const uint32_t *>(data + y * stride + x * 4);
  uint32_t a = px >> 24;
  auto un = [a](uint32_t c) -> uint8_t {
    // Undoes the premultiplied alpha, with a / 2 added to round to nearest: c = 64 at a = 128
    // gives (16320 + 64) / 128 = 128. Zero alpha would divide by zero, and the cap keeps a colour
    // larger than its alpha within a byte.
    return a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return CColor(un((px >> 16) & 0xff), un((px >> 8) & 0xff), un(px & 0xff), uint8_t(a));
}

bool OffscreenFrame::writePNG(const std::string &path) const
{
  return cairo_surface_write_to_png(image->pixels, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool OffscreenFrame::showPopup(const PopupList &list)
{
  // A refused list never has its onResult called.
  if (popup || list.entries.empty()) return false;
  popup = std::make_unique<PopupList>(list);
  return true;
}

void OffscreenFrame::closePopup() { dismissPopup(); }

void OffscreenFrame::finishPopup(int32_t index)
{
  // Moving the list out first leaves `popup` null during the callback, so onResult can open
  // another list, and a second finish does nothing.
  auto done = std::move(popup);
  if (done && done->onResult) done->onResult(index);
}

bool OffscreenFrame::choosePopupEntry(int32_t index)
{
  // The sign is tested before the cast to size_t; -1 is reserved for dismissal.
  if (!popup || index < 0 || size_t(index) >= popup->entries.size()) return false;
  finishPopup(index);
  return true;
}

void OffscreenFrame::dismissPopup() { finishPopup(-1); }

OffscreenFrame *getOffscreen(const CFrame *frame)
{
  return frame ? dynamic_cast<OffscreenFrame *>(frame->getPlatformFrame()) : nullptr;
}

namespace Offscreen {

template<typename E>
static bool send(CFrame &frame, const CPoint &where, MouseEventButtonState buttons,
                 Modifiers modifiers)
{
  // Positions are frame units and are not divided by the scale factor.
  E e(where, buttons, modifiers);
  frame.platformOnEvent(e);
  return e.consumed;
}

bool mouseDown(CFrame &frame, const CPoint &where, MouseEventButtonState buttons,
               Modifiers modifiers)
{
  return send<MouseDownEvent>(frame, where, buttons, modifiers);
}

bool mouseMove(CFrame &frame, const CPoint &where, MouseEventButtonState buttons,
               Modifiers modifiers)
{
  return send<MouseMoveEvent>(frame, where, buttons, modifiers);
}

bool mouseUp(CFrame &frame, const CPoint &where, MouseEventButtonState buttons, Modifiers modifiers)
{
  return send<MouseUpEvent>(frame, where, buttons, modifiers);
}

bool click(CFrame &frame, const CPoint &where, MouseEventButtonState buttons, Modifiers modifiers)
{
  bool consumed = mouseDown(frame, where, buttons, modifiers);
  // The release is sent even when the press was not consumed.
  mouseUp(frame, where, buttons, modifiers);
  return consumed;
}

bool wheel(CFrame &frame, const CPoint &where, double deltaY, double deltaX, Modifiers modifiers)
{
  MouseWheelEvent e;
  e.mousePosition = where;
  e.deltaY = deltaY;
  e.deltaX = deltaX;
  e.modifiers = modifiers;
  frame.platformOnEvent(e);
  return e.consumed;
}

bool keyDown(CFrame &frame, char32_t character, Modifiers modifiers)
{
  // Sends the press alone; no key-up follows.
  KeyboardEvent e(EventType::KeyDown);
  e.character = character;
  e.modifiers = modifiers;
  frame.platformOnEvent(e);
  return e.consumed;
}

void mouseLeave(CFrame &frame) { frame.platformOnMouseLeave(); }

} // namespace Offscreen

} // namespace VSTGUI
