// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes into the render tool's MIDI reader. Besides the sanitizers: a refused file gives one
// line and no events; an accepted one gives events in time order with every field in range.
#include "noteschedule.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void check(bool condition)
{
  if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  using Vantrel::Render::TimedEvent;
  std::vector<TimedEvent> events;
  std::string error;
  if (!Vantrel::Render::parseMidi(data, size, events, error)) {
    check(events.empty());
    check(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  double last = 0.0;
  for (const auto &e : events) {
    check(std::isfinite(e.timeSecond) && e.timeSecond >= last);
    last = e.timeSecond;
    check(e.channel >= 0 && e.channel < 16);
    check(e.number >= 0 && e.number < 128);
    check(e.value >= 0.0 && e.value <= 1.0);
    check(e.kind != TimedEvent::Kind::noteOn || e.value > 0.0);
  }
  return 0;
}
