// SPDX-License-Identifier: GPL-3.0-or-later
#include "arraycontrol.hpp"
#include "plugeditor.hpp"
#include "toolkit/cframe.hpp"
#include "toolkit/cgraphicspath.hpp"

#include <algorithm>

namespace Steinberg {
namespace Vst {

// Holds the parallel lists of identifiers, values and defaults that a multi-parameter view draws
// from, takes in host-side value changes and outlines the view when it has focus. setValueAt only
// stores and redraws; it sends nothing back through the editor.
ArrayControl::ArrayControl(PlugEditor *editor, const VSTGUI::CRect &size, std::vector<ParamID> id,
                           std::vector<double> value, std::vector<double> defaultValue)
  : CView(size)
  , editor(editor)
  , id(std::move(id))
  , value(std::move(value))
  , defaultValue(std::move(defaultValue))
{
  setMouseEnabled(true);
  setTransparency(false);
}

void ArrayControl::setValueAt(size_t index, double normalized)
{
  if (index >= value.size()) return;
  value[index] = std::clamp(normalized, 0.0, 1.0);
  invalid();
}

bool ArrayControl::getFocusPath(VSTGUI::CGraphicsPath &path)
{
  if (!wantsFocus()) return false;
  VSTGUI::CRect r = getViewSize();
  if (r.isEmpty()) return false;
  VSTGUI::CCoord width = getFrame() ? getFrame()->getFocusWidth() : 2;
  // Two nested rectangles, the view bounds and the same bounds widened by the focus width; the
  // ring lies between them. The width falls back to 2 without a frame.
  path.addRect(r);
  path.addRect(VSTGUI::CRect(r).extend(width, width));
  return true;
}

} // namespace Vst
} // namespace Steinberg
