// SPDX-License-Identifier: GPL-3.0-or-later
// A control that shows its value as text in a framed box.
#pragma once

#include "cbaseobject.hpp"
#include "ccolor.hpp"
#include "ccontrol.hpp"
#include "cdrawcontext.hpp"
#include "cfontdesc.hpp"

#include <functional>
#include <string>

namespace VSTGUI {

// Defines the base for controls that show text in a box, and a label built on it. The style bits
// switch off parts of the drawing, draw() paints through drawBack() and drawText(), and the text
// comes from the virtual getDisplayText(), which a subclass or a conversion function can replace.
enum CParamDisplayStyle : int32_t {
  kNoTextStyle = 1 << 1,
  kNoDrawStyle = 1 << 2,
  kNoFrame = 1 << 3,
};

class CParamDisplay : public CControl {
public:
  CParamDisplay(const CRect &size, IControlListener *listener = nullptr, int32_t tag = 0,
                int32_t style = 0);
  // The copy shares the same font object, so changing that font's size affects both displays.
  CParamDisplay(const CParamDisplay &other) = default;

  CView *newCopy() const override { return new CParamDisplay(*this); }
  void draw(CDrawContext *context) override;

  virtual void setFont(CFontDesc *newFont);
  CFontDesc *getFont() const { return font; }
  virtual void setFontColor(const CColor &color);
  CColor getFontColor() const { return fontColor; }
  virtual void setBackColor(const CColor &color);
  CColor getBackColor() const { return backColor; }
  virtual void setFrameColor(const CColor &color);
  CColor getFrameColor() const { return frameColor; }
  virtual void setFrameWidth(CCoord width);
  CCoord getFrameWidth() const { return frameWidth; }
  virtual void setHoriAlign(CHoriTxtAlign align);
  CHoriTxtAlign getHoriAlign() const { return horiAlign; }
  virtual void setStyle(int32_t val);
  int32_t getStyle() const { return style; }

  // Turns the value into the text shown; the default prints it with two decimals.
  using ValueToString = std::function<std::string(float value)>;
  // Does not ask for a redraw, so call invalid() if the view is already showing. An empty function
  // brings back the default text.
  void setValueToStringFunction(ValueToString f) { valueToString = std::move(f); }
  virtual std::string getDisplayText() const;

protected:
  void drawBack(CDrawContext *context);
  void drawText(CDrawContext *context, const std::string &text);

  // May be null; the text is then left out.
  SharedPointer<CFontDesc> font;
  CColor fontColor = kWhiteCColor;
  CColor backColor = kBlackCColor;
  CColor frameColor = kBlackCColor;
  // Zero or less draws no frame.
  CCoord frameWidth = 1;
  CHoriTxtAlign horiAlign = kCenterText;
  // Subclasses add their own bits here; the option menu's start at bit 8, clear of those above.
  int32_t style;
  ValueToString valueToString;
};

// A display of a fixed text; it holds no parameter.
class CTextLabel : public CParamDisplay {
public:
  CTextLabel(const CRect &size, const UTF8String &text = "", int32_t style = 0);
  CView *newCopy() const override { return new CTextLabel(*this); }
  void setText(const UTF8String &newText);
  const UTF8String &getText() const { return text; }
  // Bypasses the value and its conversion function.
  std::string getDisplayText() const override { return text.getString(); }

private:
  UTF8String text;
};

} // namespace VSTGUI
