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

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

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
