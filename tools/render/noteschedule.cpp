// SPDX-License-Identifier: GPL-3.0-or-later
#include "noteschedule.hpp"

#include <glib.h>
#include <smf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Vantrel {
namespace Render {

namespace {
// The library reports through GLib's log; the tool says what failed in its own one line.
void quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}
} // namespace

bool readMidiFile(const std::string &path, std::vector<TimedEvent> &events, std::string &error)
{
  g_log_set_handler("libsmf", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), quiet, nullptr);
  // Only a file that starts like a Standard MIDI File goes to the parser.
  char header[4] = {};
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    const size_t got = std::fread(header, 1, sizeof(header), f);
    std::fclose(f);
    if (got != sizeof(header) || std::memcmp(header, "MThd", 4) != 0) {
      error = "not a Standard MIDI File: " + path;
      return false;
    }
  } else {
    error = "cannot open MIDI file " + path;
    return false;
  }
  smf_t *smf = smf_load(path.c_str());
  if (!smf) {
    error = "cannot read MIDI file " + path;
    return false;
  }
  events.clear();
  smf_event_t *event = nullptr;
  while ((event = smf_get_next_event(smf)) != nullptr) {
    if (smf_event_is_metadata(event) || event->midi_buffer_length < 1) continue;
    const unsigned char *m = event->midi_buffer;
    const int status = m[0] & 0xf0;
    const int channel = m[0] & 0x0f;
    const double t = event->time_seconds;
    if (event->midi_buffer_length < 3) continue;
    switch (status) {
      case 0x90:
        if (m[2] > 0) {
          events.push_back({t, TimedEvent::Kind::noteOn, channel, m[1], m[2] / 127.0});
          break;
        }
        [[fallthrough]]; // velocity 0 is a note-off
      case 0x80:
        events.push_back({t, TimedEvent::Kind::noteOff, channel, m[1], 0.0});
        break;
      case 0xb0:
        events.push_back({t, TimedEvent::Kind::controller, channel, m[1], m[2] / 127.0});
        break;
      case 0xe0:
        events.push_back(
          {t, TimedEvent::Kind::pitchBend, channel, 0, ((m[2] << 7) | m[1]) / 16383.0});
        break;
      default:
        break;
    }
  }
  smf_delete(smf);
  std::stable_sort(events.begin(), events.end(), [](const TimedEvent &a, const TimedEvent &b) {
    return a.timeSecond < b.timeSecond;
  });
  return true;
}

std::vector<TimedEvent> demoPhrase()
{
  struct Strike {
    double at;
    int pitch;
    double velocity;
    double hold;
  };
  // Strikes of different weight over two octaves, the last one left to ring.
  const Strike strikes[] = {
    {0.00, 60, 0.90, 0.25}, {0.60, 67, 0.60, 0.20}, {1.10, 72, 0.75, 0.20},
    {1.70, 64, 0.50, 0.30}, {2.40, 55, 1.00, 0.40}, {3.20, 79, 0.45, 0.15},
    {3.60, 76, 0.55, 0.15}, {4.00, 48, 0.95, 1.50},
  };
  std::vector<TimedEvent> events;
  for (const auto &s : strikes) {
    events.push_back({s.at, TimedEvent::Kind::noteOn, 0, s.pitch, s.velocity});
    events.push_back({s.at + s.hold, TimedEvent::Kind::noteOff, 0, s.pitch, 0.0});
  }
  std::stable_sort(events.begin(), events.end(), [](const TimedEvent &a, const TimedEvent &b) {
    return a.timeSecond < b.timeSecond;
  });
  return events;
}

} // namespace Render
} // namespace Vantrel
