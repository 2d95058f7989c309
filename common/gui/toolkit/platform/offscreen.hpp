// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory back end: the frame draws into an image that tests and the snapshot tool read.
// Also helpers that feed synthetic input to any frame, whatever its back end.
#pragma once

#include "../cframe.hpp"
#include "../coptionmenu.hpp"
#include "drawdevice.hpp"
#include "iplatformframe.hpp"

#include <memory>
#include <string>

namespace VSTGUI {

// The platform type string that an editor accepts for this back end.
constexpr const char *kPlatformTypeOffscreen = "VantrelOffscreen";

class OffscreenFrame : public IPlatformFrame {
public:
  // The image has `size` times `scale` pixels.
  OffscreenFrame(IPlatformFrameCallback *callback, const CRect &size, double scale = 1);
  ~OffscreenFrame() override;

  PlatformType getType() const override { return PlatformType::kOffscreen; }
  void invalidRect(const CRect &rect) override;
  void idle() override; // draws the invalid region into the image
  bool showPopup(const PopupList &list) override;
  void closePopup() override;
  void setScaleFactor(double scale) override;

  // Redraws everything now.
  void renderAll();
  // What is waiting to be drawn (frame coordinates); empty after idle.
  CRect getInvalidRect() const { return invalidRegion; }
  // The image's size in pixels (the frame's size times the scale factor).
  int getWidth() const;
  int getHeight() const;
  double getScaleFactor() const { return scale; }
  // A pixel of the image as last drawn; transparent black outside it.
  CColor getPixel(int x, int y) const;
  bool writePNG(const std::string &path) const;
  // The image as 32-bit premultiplied ARGB in native byte order, `stride` bytes per row
  // (`width` x `height` at most, clipped to the image).
  void readPixels(unsigned char *pixels, size_t stride, int width, int height) const;

  // The open pop-up list, or null.
  const PopupList *getPopup() const { return popup.get(); }
  // Chooses an entry of the open list (false when none is open or the index is out of range).
  bool choosePopupEntry(int32_t index);
  void dismissPopup();

private:
  void finishPopup(int32_t index);

  IPlatformFrameCallback *callback;
  int width; // frame units
  int height;
  double scale = 1;
  std::unique_ptr<Platform::IOffscreenImage> image; // null when none could be made
  CRect invalidRegion;
  std::unique_ptr<PopupList> popup;
};

// The frame's back end if it is offscreen, else null.
OffscreenFrame *getOffscreen(const CFrame *frame);

namespace Offscreen {
// Each returns whether the event was consumed.
bool mouseDown(CFrame &frame, const CPoint &where, MouseEventButtonState buttons,
               Modifiers modifiers = {});
bool mouseMove(CFrame &frame, const CPoint &where, MouseEventButtonState buttons = {},
               Modifiers modifiers = {});
bool mouseUp(CFrame &frame, const CPoint &where, MouseEventButtonState buttons,
             Modifiers modifiers = {});
// Down then up at the same place; the result is the down's.
bool click(CFrame &frame, const CPoint &where, MouseEventButtonState buttons,
           Modifiers modifiers = {});
bool wheel(CFrame &frame, const CPoint &where, double deltaY, double deltaX = 0,
           Modifiers modifiers = {});
bool keyDown(CFrame &frame, char32_t character, Modifiers modifiers = {});
void mouseLeave(CFrame &frame);
} // namespace Offscreen

} // namespace VSTGUI
