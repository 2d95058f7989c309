// SPDX-License-Identifier: GPL-3.0-or-later
// What the toolkit's frame and controls report to, standing in for an editor in toolkit tests:
// the frame's edit brackets and a control's value changes, written down in order.
#pragma once

#include "common/gui/toolkit/vstgui.hpp"

#include <string>
#include <vector>

namespace VantrelTest {

// The frame's editor: "begin <tag>" and "end <tag>".
struct EditLog : VSTGUI::VSTGUIEditorInterface {
  std::vector<std::string> calls;
  void beginEdit(int32_t id) override { calls.push_back("begin " + std::to_string(id)); }
  void endEdit(int32_t id) override { calls.push_back("end " + std::to_string(id)); }
};

// A control's listener: the control's value after each change.
struct ValueLog : VSTGUI::IControlListener {
  std::vector<float> values;
  void valueChanged(VSTGUI::CControl *c) override { values.push_back(c->getValue()); }
};

} // namespace VantrelTest
