// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor.hpp"
#include "../parameter.hpp"

#include "../../common/gui/toolkit/cframe.hpp"
#include "../../common/gui/toolkit/coptionmenu.hpp"
#include "../../common/gui/toolkit/cparamdisplay.hpp"

namespace Steinberg {
namespace Synth {

using namespace VSTGUI;

Editor::Editor(Vst::EditController *controller) : PlugEditor(controller)
{
  param = std::make_unique<GlobalParameter>();
  viewRect = ViewRect{0, 0, width, height};
  setRect(viewRect);
}

// The panel so far: the slide-type menu with its label and the name in the bottom-left corner.
bool Editor::prepareUI()
{
  if (!frame) return false;
  const auto &pal = palette;

  auto addLabel = [&](const CRect &r, const char *text, double size) {
    auto label = new CTextLabel(r, text);
    label->setFont(getFont(size));
    label->setFontColor(pal.foreground());
    label->setBackColor(pal.background());
    label->setStyle(kNoFrame);
    frame->addView(label);
    return label;
  };
  addLabel(CRect(20, 620, 100, 640), "Slide Type", 12);

  auto menu = new COptionMenu(CRect(100, 620, 180, 640), this, ParameterID::slideType, nullptr,
                              nullptr, kCheckStyle);
  for (auto item : {"Sustain", "Always", "Reset to 0"}) menu->addEntry(item);
  menu->setFont(getFont(12));
  menu->setFontColor(pal.foreground());
  menu->setBackColor(pal.boxBackground());
  menu->setFrameWidth(1);
  menu->setFrameColor(pal.border());
  if (controller) menu->setValueNormalized(float(controller->getParamNormalized(ParameterID::slideType)));
  frame->addView(menu);
  registerControl(ParameterID::slideType, menu);

  auto name = addLabel(CRect(20, 680, 180, 720), "Vantrel", 18);
  name->setBackColor(pal.boxBackground());
  name->setFrameColor(pal.border());
  name->setStyle(0);
  return true;
}

} // namespace Synth
} // namespace Steinberg
