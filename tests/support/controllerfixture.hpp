// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's controller, initialised as a host does it, opening its editors on the
// offscreen back end; the user's style file is kept out of the way.
#pragma once

#include "common/gui/toolkit/platform/offscreen.hpp"
#include "source/vst3/controller.hpp"
#include "source/gui/editor.hpp"
#include "tests/support/environment.hpp"

#include <gtest/gtest.h>

namespace VantrelTest {

struct ControllerFixture : ::testing::Test {
  void SetUp() override
  {
    setEnvironment("AppData", "/nonexistent-vantrel-style"); // not the user's file
    controller = new Steinberg::Synth::Controller();
    ASSERT_EQ(controller->initialize(nullptr), Steinberg::kResultOk);
  }
  void TearDown() override
  {
    controller->setComponentHandler(nullptr);
    EXPECT_TRUE(controller->openEditors().empty());
    controller->terminate();
    controller->release();
  }
  Steinberg::Synth::Editor *open()
  {
    auto view = controller->createView(Steinberg::Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(view->attached(nullptr, VSTGUI::kPlatformTypeOffscreen), Steinberg::kResultOk);
    return static_cast<Steinberg::Synth::Editor *>(view);
  }
  static void close(Steinberg::Synth::Editor *editor)
  {
    EXPECT_EQ(editor->removed(), Steinberg::kResultOk);
    editor->release();
  }

  Steinberg::Synth::Controller *controller = nullptr;
};

} // namespace VantrelTest
