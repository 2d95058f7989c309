// SPDX-License-Identifier: GPL-3.0-or-later
// A block's input events, in a list of fixed capacity: adding and reading never allocate.
#pragma once

#include "hostobject.hpp"

#include "pluginterfaces/vst/ivstevents.h"

#include <vector>

namespace Vantrel {
namespace Host {

class EventList final : public OwnedObject<Steinberg::Vst::IEventList> {
public:
  explicit EventList(size_t capacity = 1024) : events(capacity) {}

  Steinberg::int32 PLUGIN_API getEventCount() override { return Steinberg::int32(count); }

  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index,
                                         Steinberg::Vst::Event &e) override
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

  void clear() { count = 0; }
  size_t capacity() const { return events.size(); }

private:
  std::vector<Steinberg::Vst::Event> events;
  size_t count = 0;
};

} // namespace Host
} // namespace Vantrel
