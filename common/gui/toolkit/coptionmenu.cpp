// SPDX-License-Identifier: GPL-3.0-or-later
#include "coptionmenu.hpp"
#include "cframe.hpp"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

// Keeps a list of titled entries and uses the control's value as the index of the current one.
// Each change to the list resets the range through updateRange(). A left click calls popup(),
// which hands a copy of the titles and the look to the platform frame; the choice returns later
// through popupResult(), which sets the value and reports it as one edit.
COptionMenu::COptionMenu(const CRect &size, IControlListener *listener, int32_t tag, void *, void *,
                         int32_t style)
  : CParamDisplay(size, listener, tag, style)
{
  updateRange();
}

COptionMenu::COptionMenu(const COptionMenu &other) : CParamDisplay(other)
{
  // Items are cloned because each menu owns its own. The open state is not copied, so a copy
  // starts closed.
  for (const auto &e : other.entries) entries.push_back(std::make_unique<CMenuItem>(*e));
}

COptionMenu::~COptionMenu() = default;

void COptionMenu::updateRange()
{
  setMin(0);
  // Five entries give 0 to 4; an empty list gives 0 to 0 instead of a negative maximum.
  setMax(entries.empty() ? 0.0f : float(entries.size() - 1));
}

CMenuItem *COptionMenu::addEntry(const UTF8String &title, int32_t index)
{
  auto item = std::make_unique<CMenuItem>(title);
  CMenuItem *raw = item.get();
  // A negative index, the default, or one past the end appends.
  if (index < 0 || index >= getNbEntries()) entries.push_back(std::move(item));
  else entries.insert(entries.begin() + index, std::move(item));
  updateRange();
  return raw;
}

bool COptionMenu::removeEntry(int32_t index)
{
  if (index < 0 || index >= getNbEntries()) return false;
  entries.erase(entries.begin() + index);
  updateRange();
  return true;
}

void COptionMenu::removeAllEntry()
{
  entries.clear();
  updateRange();
}

CMenuItem *COptionMenu::getEntry(int32_t index) const
{
  if (index < 0 || index >= getNbEntries()) return nullptr;
  return entries[size_t(index)].get();
}

int32_t COptionMenu::getCurrentIndex() const
{
  if (entries.empty()) return -1;
  // With four entries, a value of 1.6 gives 2 and a value of 7 is held at 3.
  float v = std::clamp(value, 0.0f, getMax());
  return int32_t(std::lround(v));
}

bool COptionMenu::setCurrent(int32_t index)
{
  if (index < 0 || index >= getNbEntries()) return false;
  // Unlike a choice from the list, this starts no edit and does not call valueChanged().
  setValue(float(index));
  invalid();
  return true;
}

void COptionMenu::setValue(float val) { CParamDisplay::setValue(val); }

std::string COptionMenu::getDisplayText() const
{
  auto item = getCurrent();
  return item ? item->getTitle().getString() : std::string();
}

bool COptionMenu::popup()
{
  auto f = getFrame();
  if (popupOpen || !f || !f->getPlatformFrame() || entries.empty()) return false;
  PopupList list;
  for (const auto &e : entries) list.entries.push_back(e->getTitle().getString());
  list.checkedIndex = (getStyle() & kCheckStyle) ? getCurrentIndex() : -1;
  const CRect &r = getViewSize();
  list.position = CPoint(r.left, r.bottom);
  list.width = r.getWidth();
  list.entryHeight = std::max<CCoord>(r.getHeight(), 16);
  list.font = font;
  list.fontColor = fontColor;
  list.backColor = backColor;
  list.frameColor = frameColor;
  list.onResult = [this](int32_t index) { popupResult(index); };
  remember(); // released by popupResult, which the back end calls exactly once
  popupOpen = true;
  if (!f->getPlatformFrame()->showPopup(list)) {
    popupOpen = false;
    // No list was opened, so the reference taken above is given back here.
    forget();
    return false;
  }
  return true;
}

void COptionMenu::popupResult(int32_t index)
{
  popupOpen = false;
  if (index >= 0 && index < getNbEntries()) {
    beginEdit();
    setValue(float(index));
    valueChanged();
    endEdit();
    invalid();
  }
  // Must stay last: it may release the final reference and delete this menu.
  forget();
}

void COptionMenu::onMouseDownEvent(MouseDownEvent &event)
{
  if (!event.buttonState.isLeft()) return;
  popup();
  // Consumed even if no list opened.
  event.consumed = true;
}

void COptionMenu::onMouseCancelEvent(MouseCancelEvent &event) { event.consumed = true; }

bool COptionMenu::removed(CFrame *parent)
{
  if (popupOpen && parent && parent->getPlatformFrame()) parent->getPlatformFrame()->closePopup();
  return CParamDisplay::removed(parent);
}

} // namespace VSTGUI
