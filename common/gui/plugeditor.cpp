// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/plugeditor.hpp"

#include "common/gui/barbox.hpp"
#include "common/gui/toolkit/platform/offscreen.hpp"

#include <algorithm>

namespace Steinberg {
namespace Vst {

using namespace VSTGUI;

ArrayControl::ArrayControl(PlugEditor *editor, const CRect &size, std::vector<ParamID> id,
                           std::vector<double> value, std::vector<double> defaultValue)
  : CView(size)
  , editor(editor)
  , id(std::move(id))
  , value(std::move(value))
  , defaultValue(std::move(defaultValue))
{
  if (this->editor) this->editor->remember();
  // The three arrays describe the same bars.
  const size_t n = std::min({this->id.size(), this->value.size(), this->defaultValue.size()});
  this->id.resize(n);
  this->value.resize(n);
  this->defaultValue.resize(n);
  setMouseEnabled(true);
  setTransparency(false);
}

ArrayControl::ArrayControl(const ArrayControl &other)
  : CView(other)
  , IFocusDrawing(other)
  , editor(other.editor)
  , id(other.id)
  , value(other.value)
  , defaultValue(other.defaultValue)
{
  if (editor) editor->remember();
}

ArrayControl::~ArrayControl()
{
  if (editor) editor->forget();
}

bool ArrayControl::getFocusPath(CGraphicsPath &path)
{
  if (!wantsFocus()) return false;
  CRect r = getViewSize();
  if (r.isEmpty()) return false;
  path.addRect(r);
  const CCoord width = getFrame() ? getFrame()->getFocusWidth() : 0;
  path.addRect(r.extend(width, width));
  return true;
}

void ArrayControl::updateValueAt(size_t index, double normalized)
{
  if (index >= value.size()) return;
  value[index] = SomeDSP::clamp01(normalized);
  invalid();
}

PlugEditor::PlugEditor(EditController *controller) : EditorView(controller) {}

PlugEditor::~PlugEditor()
{
  closeFrame();
  arrayControlMap.clear();
  arrayControlInstances.clear();
}

bool PlugEditor::openOffscreen(const CRect &size)
{
  if (frame) return false;
  frame = new CFrame(size, this);
  frame->setBackgroundColor(palette.boxBackground());
  if (!frame->open(nullptr, PlatformType::kOffscreen)) {
    closeFrame();
    return false;
  }
  return true;
}

void PlugEditor::closeFrame()
{
  if (!frame) return;
  CFrame *f = frame;
  frame = nullptr;
  f->forget();
}

void PlugEditor::beginEdit(int32_t index)
{
  if (controller) controller->beginEdit(ParamID(index));
}

void PlugEditor::endEdit(int32_t index)
{
  if (controller) controller->endEdit(ParamID(index));
}

void PlugEditor::valueChanged(ParamID id, ParamValue value)
{
  if (!controller) return;
  controller->setParamNormalized(id, value);
  controller->performEdit(id, value);
}

void PlugEditor::updateUI(ParamID id, ParamValue value)
{
  auto it = arrayControlMap.find(id);
  if (it == arrayControlMap.end() || it->second == nullptr) return;
  ArrayControl *box = it->second;
  // Identifiers below the first one never reach this box: no wrapped index.
  if (id < box->firstId()) return;
  box->updateValueAt(size_t(id - box->firstId()), value);
}

void PlugEditor::registerArrayControl(ParamID firstId, ArrayControl *control)
{
  arrayControlInstances[firstId] = control;
  for (size_t i = 0; i < control->size(); ++i) arrayControlMap[firstId + ParamID(i)] = control;
}

CFontDesc *PlugEditor::getFont(double size)
{
  const uint64_t key = uint64_t(size * 10);
  auto it = fontMap.find(key);
  if (it != fontMap.end()) return it->second;
  auto font = makeOwned<CFontDesc>("Tinos", double(key) * 0.1, kBoldFace | kItalicFace);
  fontMap.emplace(key, font);
  return font;
}

BarBox<SomeDSP::LinearScale<double>> *PlugEditor::addBarBox(
  CCoord left, CCoord top, CCoord width, CCoord height, ParamID id0, size_t nElement,
  const SomeDSP::LinearScale<double> &scale, std::string name)
{
  std::vector<ParamID> id(nElement);
  std::vector<double> value(nElement);
  std::vector<double> defaultValue(nElement);
  for (size_t i = 0; i < nElement; ++i) {
    id[i] = id0 + ParamID(i);
    value[i] = controller ? controller->getParamNormalized(id[i]) : 0;
    defaultValue[i] = id[i] < defaultNormalized.size() ? defaultNormalized[id[i]] : 0;
  }
  auto box = new BarBox<SomeDSP::LinearScale<double>>(
    this, CRect(left, top, left + width, top + height), id, scale, value, defaultValue, palette);
  box->setIndexFont(getFont(10.0));
  box->setNameFont(getFont(24.0));
  box->setName(std::move(name));
  if (frame) frame->addView(box); // the frame takes the new reference
  registerArrayControl(id0, box);
  if (!frame) box->forget();
  return box;
}

} // namespace Vst
} // namespace Steinberg
