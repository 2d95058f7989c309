// SPDX-License-Identifier: GPL-3.0-or-later
// Interim editor base for the bar box: only what the box needs. Superseded by the full editor.
#pragma once

#include "common/gui/palette.hpp"
#include "common/gui/toolkit/cframe.hpp"
#include "common/gui/toolkit/cfontdesc.hpp"
#include "common/gui/toolkit/cgraphicspath.hpp"
#include "common/gui/toolkit/ifocusdrawing.hpp"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include "common/dsp/scale.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Steinberg {
namespace Vst {

class PlugEditor;
template<typename Scale> class BarBox;

// A view over an array of parameters that keeps its own values.
class ArrayControl : public VSTGUI::CView, public VSTGUI::IFocusDrawing {
public:
  ArrayControl(PlugEditor *editor, const VSTGUI::CRect &size, std::vector<ParamID> id,
               std::vector<double> value, std::vector<double> defaultValue);
  ArrayControl(const ArrayControl &other);
  ~ArrayControl() override;

  bool drawFocusOnTop() override { return true; }
  bool getFocusPath(VSTGUI::CGraphicsPath &path) override;

  size_t size() const { return value.size(); }
  ParamID firstId() const { return id.empty() ? 0 : id.front(); }
  const std::vector<ParamID> &getId() const { return id; }
  const std::vector<double> &getValue() const { return value; }
  const std::vector<double> &getDefaultValue() const { return defaultValue; }
  // Index counted from the first identifier; out-of-range indices change nothing.
  void updateValueAt(size_t index, double normalized);

protected:
  PlugEditor *editor = nullptr;
  std::vector<ParamID> id;
  std::vector<double> value;
  std::vector<double> defaultValue;
};

class PlugEditor : public EditorView, public VSTGUI::VSTGUIEditorInterface {
public:
  explicit PlugEditor(EditController *controller);
  ~PlugEditor() override;

  // The toolkit's count, apart from the host's: widgets that point back at the editor must not
  // keep it alive.
  void remember() { ++guiReferences; }
  void forget() { --guiReferences; }
  IPlugView *asPlugView() { return this; }

  bool openOffscreen(const VSTGUI::CRect &size);
  void closeFrame();

  void beginEdit(int32_t index) override;
  void endEdit(int32_t index) override;
  virtual void valueChanged(ParamID id, ParamValue value);
  virtual void updateUI(ParamID id, ParamValue value);
  void registerArrayControl(ParamID firstId, ArrayControl *control);

  BarBox<SomeDSP::LinearScale<double>> *addBarBox(
    VSTGUI::CCoord left, VSTGUI::CCoord top, VSTGUI::CCoord width, VSTGUI::CCoord height,
    ParamID id0, size_t nElement, const SomeDSP::LinearScale<double> &scale, std::string name);

  VSTGUI::CFontDesc *getFont(double size);
  Palette palette;

protected:
  std::unordered_map<ParamID, ArrayControl *> arrayControlMap;
  std::unordered_map<ParamID, VSTGUI::SharedPointer<ArrayControl>> arrayControlInstances;
  std::unordered_map<uint64_t, VSTGUI::SharedPointer<VSTGUI::CFontDesc>> fontMap;
  // Default normalized values by identifier; the full editor reads its private store.
  std::vector<double> defaultNormalized;
  int32_t guiReferences = 1;
};

} // namespace Vst
} // namespace Steinberg
