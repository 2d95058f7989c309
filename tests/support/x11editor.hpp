// SPDX-License-Identifier: GPL-3.0-or-later
// Editors of the built VST 3 module in the host's X11 windows, on the host's run loop.
#pragma once

#include "runloop.hpp"
#include "tests/support/x11host.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <cstdint>

namespace VantrelTest {

// A window as the host hands it to a view's `attached`: its id in the parent pointer.
inline void *parentHandle(xcb_window_t w)
{
  return reinterpret_cast<void *>(uintptr_t(w)); // NOLINT(performance-no-int-to-ptr)
}

class X11Session : public X11Host {
protected:
  using IPlugView = Steinberg::IPlugView;

  // An editor of `controller` attached to `parent`, on the host's loop.
  IPlugView *attach(Steinberg::Vst::IEditController *controller, xcb_window_t parent)
  {
    IPlugView *view = controller->createView(Steinberg::Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    if (!view) return nullptr;
    view->setFrame(&loop);
    EXPECT_EQ(view->attached(parentHandle(parent), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultOk);
    return view;
  }
  static void detach(IPlugView *view)
  {
    EXPECT_EQ(view->removed(), Steinberg::kResultOk);
    view->setFrame(nullptr);
    view->release();
  }

  // The editor's window in `parent` once the server shows it; 0 when it does not within 3 s.
  // The editor talks to the server on a connection of its own: its requests land in their
  // own time.
  xcb_window_t shownEditor(xcb_window_t parent)
  {
    auto shown = [&] {
      auto kids = childWindows(c, parent);
      return kids.size() == 1 && mapped(kids[0]);
    };
    loop.pump(std::chrono::milliseconds(3000), shown);
    return shown() ? childWindows(c, parent)[0] : xcb_window_t(0);
  }

  Vantrel::Host::RunLoop loop;
};

} // namespace VantrelTest
