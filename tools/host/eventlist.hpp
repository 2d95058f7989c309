// SPDX-License-Identifier: GPL-3.0-or-later
// A block's input events. Through the interface (the plug-in's side) the capacity is fixed, so
// adding and reading never allocate there; the host's `append` grows the list instead of
// dropping an event, and is called between blocks only.
#pragma once

#include "hostobject.hpp"

#include "pluginterfaces/vst/ivstevents.h"

#include <algorithm>
#include <vector>

namespace Vantrel {
namespace Host {

class EventList final : public OwnedObject<Steinberg::Vst::IEventList> {
public:
  explicit EventList(size_t capacity = 1024) : events(capacity) {}

  Steinberg::int32 PLUGIN_API getEventCount() override { return Steinberg::int32(count); }

  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event &e) override
  {
    if (index < 0 || size_t(index) >= count) return Steinberg::kInvalidArgument;
    e = events[size_t(index)];
    return Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event &e) override
  {
    if (count >= events.size()) return Steinberg::kResultFalse;
    events[count++] = e;
    return Steinberg::kResultOk;
  }

  // Never drops: a full list doubles its capacity (an allocation, so not while processing).
  void append(const Steinberg::Vst::Event &e)
  {
    if (count >= events.size()) events.resize(std::max<size_t>(16, 2 * events.size()));
    events[count++] = e;
  }

  void clear() { count = 0; }
  size_t capacity() const { return events.size(); }

private:
  std::vector<Steinberg::Vst::Event> events;
  size_t count = 0;
};

} // namespace Host
} // namespace Vantrel
