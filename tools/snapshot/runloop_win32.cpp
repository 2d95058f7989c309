// SPDX-License-Identifier: GPL-3.0-or-later
#include "runloop.hpp"

#include <windows.h>

namespace Vantrel {
namespace Host {

using namespace Steinberg;

// Drains the calling thread's message queue while pump runs, testing the stop condition between
// batches, and answers a view's interface requests with the frame alone, since no run loop is
// offered here.
tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void **obj)
{
  if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)
      || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    *obj = static_cast<IPlugFrame *>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void RunLoop::pump(std::chrono::milliseconds duration, const std::function<bool()> &until)
{
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    if (until && until()) return;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Sleeps until input arrives, but at most 5 ms, so `until` and the deadline are tested again
    // soon.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

} // namespace Host
} // namespace Vantrel
