// SPDX-License-Identifier: GPL-3.0-or-later
// A display of one entry of a list; a left click pops the list up in a window of its own.
// The value is the entry index (min 0, max count - 1), so the normalized value 0..1 runs over
// the entries.
#pragma once

#include "cparamdisplay.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace VSTGUI {

enum COptionMenuStyle : int32_t {
  kPopupStyle = 1 << 8,
  kCheckStyle = 1 << 9, // the current entry carries a check mark in the list
  kMultipleCheckStyle = 1 << 10,
};

class CMenuItem {
public:
  explicit CMenuItem(const UTF8String &title) : title(title) {}
  const UTF8String &getTitle() const { return title; }
  void setTitle(const UTF8String &t) { title = t; }

private:
  UTF8String title;
};

// What a back end shows when an option menu pops up: entries, the checked one, the look, and
// where (frame coordinates of the list's top-left corner).
struct PopupList {
  std::vector<std::string> entries;
  int32_t checkedIndex = -1; // -1: no check mark
  CPoint position;
  CCoord entryHeight = 20;
  CCoord width = 80;
  SharedPointer<CFontDesc> font;
  CColor fontColor = kBlackCColor;
  CColor backColor = kWhiteCColor;
  CColor frameColor = kBlackCColor;
  // Called once: with the chosen index, or with -1 when the list is dismissed.
  std::function<void(int32_t index)> onResult;
};

class COptionMenu : public CParamDisplay {
public:
  COptionMenu(const CRect &size, IControlListener *listener = nullptr, int32_t tag = 0,
              void *background = nullptr, void *backgroundWhenClicked = nullptr, int32_t style = 0);
  COptionMenu(const COptionMenu &other);
  ~COptionMenu() override;

  CView *newCopy() const override { return new COptionMenu(*this); }

  CMenuItem *addEntry(const UTF8String &title, int32_t index = -1);
  bool removeEntry(int32_t index);
  void removeAllEntry();
  int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
  CMenuItem *getEntry(int32_t index) const;
  CMenuItem *getCurrent() const { return getEntry(getCurrentIndex()); }
  // The value rounded to the nearest entry; -1 without entries.
  int32_t getCurrentIndex() const;
  bool setCurrent(int32_t index);

  void setValue(float val) override;
  std::string getDisplayText() const override;

  // Opens the list through the frame's back end; false when not attached or empty.
  bool popup();
  bool isPopupOpen() const { return popupOpen; }

  void onMouseDownEvent(MouseDownEvent &event) override;
  void onMouseCancelEvent(MouseCancelEvent &event) override;
  bool removed(CFrame *parent) override;

private:
  void updateRange();
  void popupResult(int32_t index);

  std::vector<std::unique_ptr<CMenuItem>> entries;
  bool popupOpen = false; // the menu holds a reference on itself while its list is open
};

} // namespace VSTGUI
