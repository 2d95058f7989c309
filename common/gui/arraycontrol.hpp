// SPDX-License-Identifier: GPL-3.0-or-later
// A view over several parameters at once: identifiers, normalized values and defaults.
#pragma once

#include "toolkit/cbaseobject.hpp"
#include "toolkit/cview.hpp"
#include "toolkit/ifocusdrawing.hpp"

#include "pluginterfaces/vst/vsttypes.h"

#include <vector>

namespace Steinberg {
namespace Vst {

class PlugEditor;

class ArrayControl : public VSTGUI::CView,
                     public VSTGUI::IFocusDrawing {
public:
  ArrayControl(PlugEditor *editor, const VSTGUI::CRect &size, std::vector<ParamID> id,
               std::vector<double> value, std::vector<double> defaultValue);

  // Shows a value the controller received: clamped to 0..1, redrawn. Out of range: nothing.
  virtual void setValueAt(size_t index, double normalized);

  bool drawFocusOnTop() override { return true; }
  bool getFocusPath(VSTGUI::CGraphicsPath &path) override;

  VSTGUI::SharedPointer<PlugEditor> editor;
  std::vector<ParamID> id;
  std::vector<double> value;
  std::vector<double> defaultValue;
};

} // namespace Vst
} // namespace Steinberg
