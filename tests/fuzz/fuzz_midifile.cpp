// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes into the render tool's MIDI reader. Besides the sanitizers: a refused file gives one
// line and no events; an accepted one gives events in time order with every field in range.
#include "fuzzsupport.hpp"
#include "noteschedule.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {
void check(bool condition, const char *what, long detail = 0)
{
  if (!condition) VantrelFuzz::finding(what, detail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  using Vantrel::Render::TimedEvent;
  std::vector<TimedEvent> events;
  std::string error;
  if (!Vantrel::Render::parseMidi(data, size, events, error)) {
    check(events.empty(), "a refused file gave events", long(events.size()));
    check(!error.empty() && error.find('\n') == std::string::npos, "not one error line");
    return 0;
  }
  double last = 0.0;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto &e = events[i];
    const long at = long(i);
    check(std::isfinite(e.timeSecond) && e.timeSecond >= last, "time not finite or in order", at);
    last = e.timeSecond;
    check(e.channel >= 0 && e.channel < 16, "channel out of range", at);
    check(e.number >= 0 && e.number < 128, "note or controller number out of range", at);
    check(e.value >= 0.0 && e.value <= 1.0, "value out of 0..1", at);
    check(e.kind != TimedEvent::Kind::noteOn || e.value > 0.0, "note-on of velocity 0", at);
  }
  return 0;
}
