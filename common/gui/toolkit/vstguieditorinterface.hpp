// SPDX-License-Identifier: GPL-3.0-or-later
// What the frame needs of the editor that owns it.
#pragma once

#include <cstdint>

namespace VSTGUI {

class CFrame;

class VSTGUIEditorInterface {
public:
  virtual ~VSTGUIEditorInterface() = default;
  // A control starts or ends changing the parameter `index` (the control's tag).
  virtual void beginEdit(int32_t index) {}
  virtual void endEdit(int32_t index) {}
  virtual CFrame *getFrame() const { return frame; }

protected:
  CFrame *frame = nullptr;
};

} // namespace VSTGUI
