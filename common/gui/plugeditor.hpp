// SPDX-License-Identifier: GPL-3.0-or-later
// The editor base: owns the frame, the palette and the font cache, and keeps the widgets and
// the controller's values in step in both directions.
#pragma once

#include "arraycontrol.hpp"
#include "style.hpp"
#include "vstguieditor.hpp"

#include "toolkit/ccontrol.hpp"
#include "toolkit/cfontdesc.hpp"
#include "toolkit/imouseobserver.hpp"

#include "../dsp/scale.hpp"
#include "../value/value.hpp"

#include "button.hpp"
#include "checkbox.hpp"
#include "grouplabel.hpp"
#include "knob.hpp"
#include "label.hpp"
#include "optionmenu.hpp"
#include "splash.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Steinberg {
namespace Vst {

template<typename Scale> class BarBox;

class PlugEditor : public VSTGUIEditor,
                   public VSTGUI::IControlListener,
                   public VSTGUI::IMouseObserver {
public:
  explicit PlugEditor(EditController *controller);
  ~PlugEditor() override;

  bool open(void *parent, const VSTGUI::PlatformType &platformType) override;
  void close() override;

  // A widget's value to the controller (which updates every editor, this one included) and on
  // to the host.
  virtual void valueChanged(ParamID id, ParamValue normalized);
  // A value the controller received, to the widget that shows it.
  virtual void updateUI(ParamID id, ParamValue normalized);
  // Builds the widgets on the open frame.
  virtual bool prepareUI() = 0;

  void valueChanged(VSTGUI::CControl *control) override;
  void onMouseEntered(VSTGUI::CView *, VSTGUI::CFrame *) override {}
  void onMouseExited(VSTGUI::CView *, VSTGUI::CFrame *) override {}
  // A right press over a control with a parameter asks the host for its parameter menu.
  void onMouseEvent(VSTGUI::MouseEvent &event, VSTGUI::CFrame *frame) override;

  // Shared fonts in the palette's family and face, cached by tenths of a point.
  VSTGUI::SharedPointer<VSTGUI::CFontDesc> getFont(double size);
  void registerControl(ParamID id, VSTGUI::CControl *control);
  void registerArrayControl(ParamID firstId, ArrayControl *box);

  // A bar box over the identifiers id0 .. id0 + nElement - 1, showing the controller's values.
  // Null without an open frame.
  BarBox<SomeDSP::LinearScale<double>> *addBarBox(VSTGUI::CCoord left, VSTGUI::CCoord top,
                                                  VSTGUI::CCoord width, VSTGUI::CCoord height,
                                                  ParamID id0, size_t nElement,
                                                  const SomeDSP::LinearScale<double> &scale,
                                                  std::string name);

  const Palette &getPalette() const { return palette; }
  VSTGUI::CControl *getControl(ParamID id) const;
  ArrayControl *getArrayControl(ParamID id) const;
  size_t fontCacheSize() const { return fontMap.size(); }

  // Widget factories for the panel. Each puts its widget on the open frame (null without
  // one), registers controls under their parameter, and returns the widget for adjustments.
  // Controls start from the controller's normalized value.
  using CCoord = VSTGUI::CCoord;
  VSTGUI::GroupLabel *addGroupLabel(CCoord left, CCoord top, CCoord width, CCoord height,
                                    double textSize, const std::string &text);
  VSTGUI::Label *addLabel(CCoord left, CCoord top, CCoord width, CCoord height, double textSize,
                          const std::string &text, int32_t align = VSTGUI::kCenterText);
  VSTGUI::SplashLabel *addSplashScreen(CCoord splashLeft, CCoord splashTop, CCoord splashWidth,
                                       CCoord splashHeight, CCoord creditLeft, CCoord creditTop,
                                       CCoord creditWidth, CCoord creditHeight,
                                       double splashTextSize, const std::string &text,
                                       const VSTGUI::CreditText &credits = {});

  template<typename Scale, VSTGUI::Style style = VSTGUI::Style::main>
  VSTGUI::TextKnob<Scale, style> *addTextKnob(CCoord left, CCoord top, CCoord width, CCoord height,
                                              double textSize, ParamID id, const Scale &scale,
                                              bool isDecibel = false, int32_t precision = 0,
                                              int32_t offset = 0)
  {
    if (!frame) return nullptr;
    auto knob =
      new VSTGUI::TextKnob<Scale, style>(widgetRect(left, top, width, height), this, int32_t(id),
                                         getFont(textSize), palette, scale, isDecibel);
    knob->setValueNormalized(controllerValue(id));
    if (param) knob->setDefaultValue(float(param->getDefaultNormalized(int32_t(id))));
    knob->precision = precision;
    knob->offset = offset;
    return addControl(id, knob);
  }

  template<VSTGUI::Style style = VSTGUI::Style::main>
  VSTGUI::CheckBox<style> *addCheckbox(CCoord left, CCoord top, CCoord width, CCoord height,
                                       double textSize, const std::string &text, ParamID id)
  {
    if (!frame) return nullptr;
    auto box = new VSTGUI::CheckBox<style>(widgetRect(left, top, width, height), this, int32_t(id),
                                           text, getFont(textSize), palette);
    box->setTextSize(textSize);
    box->setValueNormalized(controllerValue(id));
    return addControl(id, box);
  }

  template<VSTGUI::Style style = VSTGUI::Style::main>
  VSTGUI::OptionMenu *addOptionMenu(CCoord left, CCoord top, CCoord width, CCoord height,
                                    double textSize, ParamID id,
                                    const std::vector<std::string> &items)
  {
    if (!frame) return nullptr;
    auto menu = new VSTGUI::OptionMenu(widgetRect(left, top, width, height), this, int32_t(id),
                                       nullptr, nullptr, VSTGUI::kCheckStyle);
    for (const auto &item : items) menu->addEntry(item);
    menu->setFont(getFont(textSize));
    menu->setFontColor(palette.foreground());
    menu->setBackColor(palette.boxBackground());
    menu->setFrameWidth(1);
    menu->setDefaultFrameColor(palette.border());
    menu->setHighlightFrameColor(VSTGUI::highlightColor(palette, style));
    menu->setValueNormalized(controllerValue(id));
    return addControl(id, menu);
  }

  template<VSTGUI::Style style = VSTGUI::Style::main>
  VSTGUI::ToggleButton<style> *addToggleButton(CCoord left, CCoord top, CCoord width, CCoord height,
                                               double textSize, const std::string &text, ParamID id)
  {
    if (!frame) return nullptr;
    auto button = new VSTGUI::ToggleButton<style>(widgetRect(left, top, width, height), this,
                                                  int32_t(id), text, getFont(textSize), palette);
    button->setValueNormalized(controllerValue(id));
    return addControl(id, button);
  }

private:
  static VSTGUI::CRect widgetRect(CCoord left, CCoord top, CCoord width, CCoord height)
  {
    return VSTGUI::CRect(left, top, left + width, top + height);
  }
  float controllerValue(ParamID id) const
  {
    return controller ? float(controller->getParamNormalized(id)) : 0.0f;
  }
  // The frame takes the new widget's first reference and the map a second one.
  template<typename Control> Control *addControl(ParamID id, Control *control)
  {
    frame->addView(control);
    registerControl(id, control);
    return control;
  }

protected:
  std::unique_ptr<ParameterInterface> param;
  std::unordered_map<ParamID, VSTGUI::SharedPointer<VSTGUI::CControl>> controlMap;
  std::unordered_map<ParamID, ArrayControl *> arrayControlMap;
  std::unordered_map<ParamID, VSTGUI::SharedPointer<ArrayControl>> arrayControlInstances;
  ViewRect viewRect{0, 0, 512, 512};
  Palette palette;
  std::unordered_map<uint64_t, VSTGUI::SharedPointer<VSTGUI::CFontDesc>> fontMap;
};

} // namespace Vst
} // namespace Steinberg
