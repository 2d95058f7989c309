// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's editor window: fixed at 1082 × 740 pixels.
#pragma once

#include "../../common/gui/plugeditor.hpp"

namespace Steinberg {
namespace Synth {

class Editor : public Vst::PlugEditor {
public:
  explicit Editor(Vst::EditController *controller);
  bool prepareUI() override;

  static constexpr int32 width = 1082;
  static constexpr int32 height = 740;
};

} // namespace Synth
} // namespace Steinberg
