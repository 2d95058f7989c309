// SPDX-License-Identifier: GPL-3.0-or-later
#include "runloop.hpp"

#include <algorithm>
#include <poll.h>

namespace Vantrel {
namespace Host {

using namespace Steinberg;

// Serves a view's file descriptors and timers on the thread that calls pump. A view gets at the
// registration calls by asking the frame for IRunLoop, and they edit two lists that each pass of
// pump reads. A pass tests the stop condition, sleeps in poll, then calls the ready handlers
// before the due timers. Callbacks may edit both lists while a pass is under way.
tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void **obj)
{
  // Both base classes derive from FUnknown, so that request is answered through IPlugFrame and
  // yields the same pointer each time.
  if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)
      || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    *obj = static_cast<IPlugFrame *>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
    *obj = static_cast<Linux::IRunLoop *>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler *handler,
                                                 Linux::FileDescriptor fd)
{
  if (!handler || fd < 0) return kInvalidArgument;
  handlers.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler *handler)
{
  auto end = std::remove_if(handlers.begin(), handlers.end(),
                            [&](const Handler &h) { return h.handler == handler; });
  if (end == handlers.end()) return kResultFalse;
  handlers.erase(end, handlers.end());
  return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler *handler, Linux::TimerInterval ms)
{
  if (!handler || ms == 0) return kInvalidArgument;
  auto interval = std::chrono::milliseconds(ms);
  timers.push_back({handler, interval, Clock::now() + interval});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler *handler)
{
  auto end = std::remove_if(timers.begin(), timers.end(),
                            [&](const Timer &t) { return t.handler == handler; });
  if (end == timers.end()) return kResultFalse;
  timers.erase(end, timers.end());
  return kResultOk;
}

void RunLoop::pump(std::chrono::milliseconds duration, const std::function<bool()> &until)
{
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    if (until && until()) return;
    auto now = Clock::now();
    auto wake = deadline;
    for (const auto &t : timers) wake = std::min(wake, t.next);
    // An overdue timer gives a negative difference; it is raised to 0 because poll takes a
    // negative timeout as no limit. The cap of 5 in the call keeps `until` tested often: with a
    // timer 12 ms away, poll still returns after about 5 ms.
    int timeout = int(std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count()));
    std::vector<pollfd> fds;
    // Same order as the copy taken after poll, so index i pairs a result with its handler.
    for (const auto &h : handlers) fds.push_back({h.fd, POLLIN, 0});
    ::poll(fds.data(), nfds_t(fds.size()), std::min(timeout, 5));
    // Handlers may unregister themselves (or others) while they run: work on copies.
    auto current = handlers;
    auto stillHandler = [&](Linux::IEventHandler *h) {
      return std::any_of(handlers.begin(), handlers.end(),
                         [&](const Handler &x) { return x.handler == h; });
    };
    for (size_t i = 0; i < fds.size() && i < current.size(); ++i)
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && stillHandler(current[i].handler))
        current[i].handler->onFDIsSet(current[i].fd);
    now = Clock::now();
    auto due = timers;
    // Rescheduled from now, before any callback runs: a 10 ms timer served 35 ms late fires once
    // and is next due in 10 ms, without a burst to catch up. `due` keeps the old times for the
    // test below.
    for (auto &t : timers)
      if (t.next <= now) t.next = now + t.interval;
    auto stillTimer = [&](Linux::ITimerHandler *h) {
      return std::any_of(timers.begin(), timers.end(),
                         [&](const Timer &x) { return x.handler == h; });
    };
    for (const auto &t : due)
      if (t.next <= now && stillTimer(t.handler)) t.handler->onTimer();
  }
}

} // namespace Host
} // namespace Vantrel
