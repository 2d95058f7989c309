// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugeditor.hpp"
#include "barbox.hpp"
#include "toolkit/cframe.hpp"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Vst {

// Connects the widgets on a frame to the controller's parameter values. After open has made the
// frame, prepareUI of the derived class fills it through the add functions, which return null
// while there is no frame. A widget's edit runs through valueChanged to the controller and then
// the host, and updateUI carries controller values back to the widget found by identifier. The
// maps keep registered widgets alive beside the frame; arrayControlMap alone holds plain pointers,
// which rely on arrayControlInstances for their lifetime.
PlugEditor::PlugEditor(EditController *controller) : VSTGUIEditor(controller)
{
  setPanelSize(viewRect);
  for (double size : {10.0, 12.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0}) getFont(size);
}

PlugEditor::~PlugEditor()
{
  close(); // a host that never called removed still gets its window closed
  // Widgets refer to palette, which is declared after these maps and would be destroyed before
  // them. Clearing here drops the editor's references while palette still exists.
  controlMap.clear();
  arrayControlInstances.clear();
}

bool PlugEditor::open(void *parent, const VSTGUI::PlatformType &platformType)
{
  // A second open leaves the running frame untouched and reports failure.
  if (frame) return false;
  setIdleRate(16);
  frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, viewRect.getWidth(), viewRect.getHeight()), this);
  frame->setBackgroundColor(palette.background());
  frame->registerMouseObserver(this);
  if (!frame->open(parent, platformType, platformConfig())) {
    // No window: leave no half-open frame behind, so a later attach can try again.
    frame->unregisterMouseObserver(this);
    frame->forget();
    frame = nullptr;
    return false;
  }
  // The frame must already be open here, as prepareUI adds its widgets to it.
  return prepareUI();
}

void PlugEditor::close()
{
  // Makes a repeated call harmless, such as the destructor's after the host has already closed the
  // editor.
  if (!frame) return;
  // Unregister first: forget may destroy the frame. The widget maps stay filled, so registered
  // widgets outlive the frame until they are replaced or the editor is destroyed.
  frame->unregisterMouseObserver(this);
  frame->forget();
  frame = nullptr;
}

void PlugEditor::valueChanged(VSTGUI::CControl *control)
{
  if (!control) return;
  // Calls the virtual overload, so a derived class that overrides it sees widget edits too.
  valueChanged(ParamID(control->getTag()), control->getValueNormalized());
}

void PlugEditor::valueChanged(ParamID id, ParamValue normalized)
{
  if (!controller) return;
  // The controller comes first, so it already holds the new value when the host hears of the edit.
  controller->setParamNormalized(id, normalized);
  controller->performEdit(id, normalized);
}

void PlugEditor::updateUI(ParamID id, ParamValue normalized)
{
  auto c = controlMap.find(id);
  if (c != controlMap.end()) {
    c->second->setValueNormalized(float(normalized));
    c->second->invalid();
    return;
  }
  auto a = arrayControlMap.find(id);
  // The check for an empty list protects the read of the first identifier below.
  if (a == arrayControlMap.end() || !a->second || a->second->id.empty()) return;
  // Unsigned: an identifier below the first one wraps to a huge index and is ignored.
  size_t index = size_t(id - a->second->id[0]);
  // For a box starting at identifier 100, id 103 gives index 3. This holds only while the box's
  // identifiers are consecutive.
  a->second->setValueAt(index, normalized);
}

VSTGUI::SharedPointer<VSTGUI::CFontDesc> PlugEditor::getFont(double size)
{
  // Negative or not-a-number sizes would make the key meaningless; they share the size 0.
  double tenths = std::isfinite(size) ? std::max(0.0, size * 10.0) : 0.0;
  // The cap keeps the conversion to an integer in range; a larger double would make it undefined.
  tenths = std::min(tenths, 1e15);
  // Cuts off the rest: 12.37 becomes 123.7, then key 123, and the font is made at 12.3. Building
  // the font from the key gives the same result whichever size of that tenth is asked for first.
  uint64_t key = uint64_t(tenths);
  auto it = fontMap.find(key);
  if (it != fontMap.end()) return it->second;
  auto font =
    VSTGUI::makeOwned<VSTGUI::CFontDesc>(palette.fontName(), double(key) * 0.1, palette.fontFace());
  fontMap.emplace(key, font);
  return font;
}

void PlugEditor::registerControl(ParamID id, VSTGUI::CControl *control)
{
  controlMap[id] = control; // replacing an entry releases the old widget
}

void PlugEditor::registerArrayControl(ParamID firstId, ArrayControl *box)
{
  arrayControlInstances[firstId] = box;
  if (!box) return;
  // Each identifier of the range leads to the same box: firstId 100 with three elements fills 100,
  // 101 and 102. The keys count up from firstId and do not read the box's own list, so the two
  // must agree.
  for (size_t i = 0; i < box->id.size(); ++i) arrayControlMap[ParamID(firstId + i)] = box;
}

BarBox<SomeDSP::LinearScale<double>> *PlugEditor::addBarBox(
  VSTGUI::CCoord left, VSTGUI::CCoord top, VSTGUI::CCoord width, VSTGUI::CCoord height, ParamID id0,
  size_t nElement, const SomeDSP::LinearScale<double> &scale, std::string name)
{
  if (!frame) return nullptr;
  std::vector<ParamID> id(nElement);
  std::vector<double> value(nElement);
  std::vector<double> defaultValue(nElement);
  for (size_t i = 0; i < nElement; ++i) {
    id[i] = id0 + ParamID(i);
    value[i] = controller ? controller->getParamNormalized(id[i]) : 0.0;
    // Without a controller or a parameter set, the bars start from 0 and have 0 as default.
    defaultValue[i] = param ? param->getDefaultNormalized(int32_t(id[i])) : 0.0;
  }
  auto box = new BarBox<SomeDSP::LinearScale<double>>(
    this, VSTGUI::CRect(left, top, left + width, top + height), id, scale, value, defaultValue,
    palette);
  box->setIndexFont(getFont(10));
  box->setNameFont(getFont(24));
  box->setName(std::move(name));
  frame->addView(box); // the frame takes the first reference
  registerArrayControl(id0, box);
  return box;
}

VSTGUI::CControl *PlugEditor::getControl(ParamID id) const
{
  auto it = controlMap.find(id);
  return it == controlMap.end() ? nullptr : it->second.get();
}

ArrayControl *PlugEditor::getArrayControl(ParamID id) const
{
  auto it = arrayControlMap.find(id);
  return it == arrayControlMap.end() ? nullptr : it->second;
}

void PlugEditor::onMouseEvent(VSTGUI::MouseEvent &event, VSTGUI::CFrame *eventFrame)
{
  // Only the press: a drag with the right button held must not ask again at every move.
  if (event.type != VSTGUI::EventType::MouseDown || !event.buttonState.isRight()) return;
  if (!controller || !eventFrame) return;
  IComponentHandler *handler = controller->getComponentHandler();
  if (!handler) return;
  // Asks whether the host's handler also offers parameter menus; if not, the press goes on to the
  // views unconsumed.
  FUnknownPtr<IComponentHandler3> handler3(handler);
  if (!handler3) return;
  auto control = dynamic_cast<VSTGUI::CControl *>(eventFrame->getViewAt(event.mousePosition));
  if (!control) return;
  int32_t tag = control->getTag();
  // Tag 0 marks labels and the splash widgets, which have no parameter. Negative tags and
  // 2147483647 are refused as well.
  if (tag < 1 || tag > 2147483646) return;
  ParamID id = ParamID(tag);
  IContextMenu *menu = handler3->createContextMenu(this, &id);
  if (!menu) return;
  menu->popup(UCoord(event.mousePosition.x), UCoord(event.mousePosition.y));
  // The menu was created with a reference that belongs to the caller, so it is given back here.
  menu->release();
  event.consumed = true;
}

// Widget factories -------------------------------------------------------------------

VSTGUI::GroupLabel *PlugEditor::addGroupLabel(CCoord left, CCoord top, CCoord width, CCoord height,
                                              double textSize, const std::string &text)
{
  if (!frame) return nullptr;
  auto label =
    new VSTGUI::GroupLabel(widgetRect(left, top, width, height), text, getFont(textSize), palette);
  // The label is not registered, so the returned pointer is valid only as long as the frame keeps
  // the label.
  frame->addView(label);
  return label;
}

VSTGUI::Label *PlugEditor::addLabel(CCoord left, CCoord top, CCoord width, CCoord height,
                                    double textSize, const std::string &text, int32_t align)
{
  if (!frame) return nullptr;
  auto label = new VSTGUI::Label(widgetRect(left, top, width, height), text, getFont(textSize),
                                 palette, VSTGUI::CHoriTxtAlign(align));
  frame->addView(label);
  return label;
}

VSTGUI::SplashLabel *PlugEditor::addSplashScreen(CCoord splashLeft, CCoord splashTop,
                                                 CCoord splashWidth, CCoord splashHeight,
                                                 CCoord creditLeft, CCoord creditTop,
                                                 CCoord creditWidth, CCoord creditHeight,
                                                 double splashTextSize, const std::string &text,
                                                 const VSTGUI::CreditText &credits)
{
  if (!frame) return nullptr;
  auto credit = new VSTGUI::CreditView(widgetRect(creditLeft, creditTop, creditWidth, creditHeight),
                                       this, getFont(18), getFont(12), palette, credits);
  credit->setVisible(false);
  // The label takes its own reference to the credit view, beside the one the frame takes below, so
  // its press handler can reach it.
  auto splash =
    new VSTGUI::SplashLabel(widgetRect(splashLeft, splashTop, splashWidth, splashHeight), this,
                            credit, text, getFont(splashTextSize), palette);
  // Added last, the overlay lies above everything when shown.
  frame->addView(splash);
  // Views added after this call would lie above the overlay, so prepareUI should call this
  // function last.
  frame->addView(credit);
  return splash;
}

} // namespace Vst
} // namespace Steinberg
