// SPDX-License-Identifier: GPL-3.0-or-later
// A host's side of a plug-in window: the frame that the view is attached to and the loop
// that runs the view's timers and input, pumped by the caller. On Linux the frame offers the
// run loop (file descriptors polled, timers fired); on Windows the loop is the thread's
// message queue.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <vector>

namespace Vantrel {
namespace Host {

// The frame's part that is the same everywhere.
class GrantingPlugFrame : public Steinberg::IPlugFrame {
public:
  // Grants every size a view asks for, as a host does when its window follows the view.
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView *view,
                                           Steinberg::ViewRect *size) override
  {
    if (!view || !size) return Steinberg::kInvalidArgument;
    lastResize = *size;
    ++resizeCount;
    view->onSize(size);
    return Steinberg::kResultTrue;
  }
  Steinberg::ViewRect lastResize;
  int resizeCount = 0;
};

#if defined(_WIN32)
class RunLoop : public GrantingPlugFrame {
public:
  RunLoop() = default;
  RunLoop(const RunLoop &) = delete;
  RunLoop &operator=(const RunLoop &) = delete;

  // Dispatches the thread's messages for `duration`, or until `until` returns true.
  void pump(std::chrono::milliseconds duration, const std::function<bool()> &until = {});

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void **obj) override;
  // Lives on the caller's stack.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
#else

class RunLoop : public GrantingPlugFrame,
                public Steinberg::Linux::IRunLoop {
public:
  RunLoop() = default;
  RunLoop(const RunLoop &) = delete;
  RunLoop &operator=(const RunLoop &) = delete;

  // Runs handlers and timers for `duration`, or until `until` returns true.
  void pump(std::chrono::milliseconds duration, const std::function<bool()> &until = {});
  size_t timerCount() const { return timers.size(); }
  size_t handlerCount() const { return handlers.size(); }

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler *handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API
  unregisterEventHandler(Steinberg::Linux::IEventHandler *handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler *handler,
                                              Steinberg::Linux::TimerInterval ms) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler *handler) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void **obj) override;
  // Lives on the caller's stack.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  using Clock = std::chrono::steady_clock;
  struct Handler {
    Steinberg::Linux::IEventHandler *handler;
    int fd;
  };
  struct Timer {
    Steinberg::Linux::ITimerHandler *handler;
    std::chrono::milliseconds interval;
    Clock::time_point next;
  };
  std::vector<Handler> handlers;
  std::vector<Timer> timers;
};
#endif

} // namespace Host
} // namespace Vantrel
