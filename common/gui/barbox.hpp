// SPDX-License-Identifier: GPL-3.0-or-later
// A row of bars, one per parameter, drawn and edited with the mouse and the keyboard. The box
// keeps its own values and sends each change to the controller parameter by parameter; a ring of
// four snapshots gives undo and redo.
#pragma once

#include "arraycontrol.hpp"
#include "barboxcommands.hpp"
#include "plugeditor.hpp"
#include "style.hpp"

#include "toolkit/cfontdesc.hpp"

#include <string>
#include <vector>

namespace Steinberg {
namespace Vst {

template<typename Scale> class BarBox : public ArrayControl {
public:
  BarBox(PlugEditor *editor, const VSTGUI::CRect &size, std::vector<ParamID> id, const Scale &scale,
         std::vector<double> value, std::vector<double> defaultValue, const Palette &palette);

  VSTGUI::CView *newCopy() const override { return new BarBox(*this); }

  void draw(VSTGUI::CDrawContext *context) override;
  void onMouseDownEvent(VSTGUI::MouseDownEvent &event) override;
  void onMouseMoveEvent(VSTGUI::MouseMoveEvent &event) override;
  void onMouseUpEvent(VSTGUI::MouseUpEvent &event) override;
  void onMouseCancelEvent(VSTGUI::MouseCancelEvent &event) override;
  void onMouseEnterEvent(VSTGUI::MouseEnterEvent &event) override;
  void onMouseExitEvent(VSTGUI::MouseExitEvent &event) override;
  void onMouseWheelEvent(VSTGUI::MouseWheelEvent &event) override;
  void onKeyboardEvent(VSTGUI::KeyboardEvent &event) override;

  void setIndexFont(VSTGUI::CFontDesc *font) { indexFont = font; }
  void setNameFont(VSTGUI::CFontDesc *font) { nameFont = font; }
  void setName(std::string text) { name = std::move(text); }
  const std::string &getName() const { return name; }
  void setZeroLevel(float level) { zeroLevel = level; }
  float getZeroLevel() const { return zeroLevel; }
  void setBorderWidth(double width) { borderWidth = width; }
  void setWheelStep(double step) { wheelStep = step; }
  void setFineWheelStep(double step) { fineWheelStep = step; }

  double getBarWidth() const { return barWidth; }
  double getBarGap() const { return barGap; }
  bool isLocked(size_t k) const { return k < barLocked.size() && barLocked[k]; }
  void setLocked(size_t k, bool state)
  {
    if (k < barLocked.size()) barLocked[k] = state;
  }
  const std::vector<uint8_t> &getLocks() const { return barLocked; }
  const std::vector<std::vector<double>> &getHistory() const { return history; }
  bool getIsMouseEntered() const { return isMouseEntered; }
  const VSTGUI::CPoint &getMousePosition() const { return mousePosition; }
  const std::string &getInfoText() const { return infoText; }

  // The bar under a position relative to the box; >= the number of bars for none.
  size_t barAt(double x) const;
  // Locked bars keep their value; others take v limited to 0..1.
  void setBar(size_t k, double v);
  // One begin, set, perform, end gesture for bar k; nothing without a frame or for k out of range.
  void sendBar(size_t k);
  void sendAll();
  void pushHistory();
  void undo();
  void redo();
  void editAtPoint(const VSTGUI::CPoint &point, bool control, bool shift);
  void drawLine(VSTGUI::CPoint p1, VSTGUI::CPoint p2, const VSTGUI::Modifiers &modifiers);

private:
  size_t barCount() const { return value.size(); }
  VSTGUI::CPoint relative(const VSTGUI::CPoint &framePoint) const;
  double valueAtHeight(double y) const { return 1.0 - y / getHeight(); }
  void openContextMenu(VSTGUI::MouseDownEvent &event, size_t k);
  void paintLocks();

  VSTGUI::SharedPointer<VSTGUI::CFontDesc> indexFont;
  VSTGUI::SharedPointer<VSTGUI::CFontDesc> nameFont;
  double borderWidth = 1.0;
  bool isMouseEntered = false;
  VSTGUI::CPoint mousePosition{-1, -1};
  VSTGUI::CPoint anchorPoint{-1, -1};
  bool lockPaintState = false;
  double barWidth = 1;
  double barGap = 1;
  std::string name;
  std::string infoText;
  std::vector<std::string> barIndexText;
  std::vector<std::vector<double>> history;
  std::vector<uint8_t> barLocked;
  std::vector<double> activeScratch;
  std::vector<double> lockedScratch;
  const Palette &palette;
  const Scale &scale;
  float zeroLevel = 0.0f;
  double wheelStep = 0.01;
  double fineWheelStep = 0.001;
};

} // namespace Vst
} // namespace Steinberg
