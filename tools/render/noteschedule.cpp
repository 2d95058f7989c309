// SPDX-License-Identifier: GPL-3.0-or-later
#include "noteschedule.hpp"

#include "files/fileio.hpp"

#include "source/midi.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Vantrel {
namespace Render {

namespace {

namespace Midi = Steinberg::Synth::Midi;

// Turns a Standard MIDI File, a list of pitches or a fixed phrase into one list of events timed in
// seconds. For a file, parseMidi checks the header and walks the chunks, while parseTrack gathers
// each track's events and tempo changes by tick. Ticks become seconds only after the last track is
// read, because a tempo change in one track sets the pace of them all. Damage comes back as false
// with a message, which readMidiFile words for the user.
constexpr uint32_t defaultTempo = 500000; // microseconds per quarter note: 120 beats a minute

// A bounded cursor over the file; every read checks what is left, so nothing past the end is
// ever touched.
struct Cursor {
  const unsigned char *data;
  size_t at;
  size_t end;

  // Cannot wrap below zero: `at` moves forward only after a check against what is left, so it
  // stays at or below `end`.
  size_t left() const { return end - at; }
  bool byte(unsigned &out)
  {
    if (at >= end) return false;
    out = data[at++];
    return true;
  }
  // Takes all `count` bytes or none, so a short read leaves `at` where it was. Each byte shifts
  // the earlier ones up: 07 a1 20 gives 0x07a120 = 500000. More than four bytes would push the
  // first ones out of `out`.
  bool bigEndian(size_t count, uint32_t &out)
  {
    if (left() < count) return false;
    out = 0;
    for (size_t i = 0; i < count; ++i) out = (out << 8) | data[at++];
    return true;
  }
  // A variable-length quantity: at most four bytes (28 bits), as the file format allows.
  bool quantity(uint32_t &out)
  {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      unsigned b = 0;
      if (!byte(b)) return false;
      // Seven bits a byte, the high group first, with the top bit saying that more follow: 81 48
      // gives (1 << 7) | 0x48 = 200.
      out = (out << 7) | (b & 0x7f);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
};

struct TickEvent {
  // The sum of the delta times since the track's start; 64 bits wide, as a few 28-bit deltas could
  // already overflow 32.
  uint64_t tick;
  TimedEvent event; // timeSecond filled in once the tempo map is known
};

// Holds from its tick on, for the events of every track, until the next change.
struct TempoChange {
  uint64_t tick;
  uint32_t microsecondsPerQuarter;
};

std::string hex(unsigned value)
{
  char text[8];
  std::snprintf(text, sizeof(text), "0x%02x", value & 0xffu);
  return text;
}

// Reads four bytes with no bound of its own, so the caller must know that they are there.
bool printableType(const unsigned char *type)
{
  return std::all_of(type, type + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// One MTrk chunk's events. `number` counts from 1 for the messages.
bool parseTrack(Cursor track, int number, std::vector<TickEvent> &out,
                std::vector<TempoChange> &tempos, std::string &error)
{
  const std::string where = "track " + std::to_string(number);
  // `at` is an offset into the whole file, since a track's cursor keeps the file's data pointer.
  // Events pass the position of their delta time.
  auto fail = [&](const std::string &what, size_t at) {
    error = where + ": " + what + " at byte " + std::to_string(at);
    return false;
  };
  uint64_t tick = 0;
  // The last channel status, or 0 for none, which is free for that because a status is at least
  // 0x80.
  unsigned running = 0;
  while (track.left() > 0) {
    const size_t eventAt = track.at;
    uint32_t delta = 0;
    if (!track.quantity(delta)) return fail("delta time cut short or longer than 4 bytes", eventAt);
    tick += delta;
    unsigned status = 0;
    if (!track.byte(status)) return fail("event cut short", eventAt);
    if (status < 0x80) {
      if (!running) return fail("data byte " + hex(status) + " with no status before it", eventAt);
      status = running;
      --track.at; // the byte was the first data byte
    }
    // These three state their own length, so one that is not understood can still be skipped. Only
    // a meta event has a type byte before the length.
    if (status == 0xff || status == 0xf0 || status == 0xf7) {
      running = 0; // meta and system exclusive events cancel running status
      unsigned type = 0;
      if (status == 0xff && !track.byte(type)) return fail("meta event cut short", eventAt);
      uint32_t length = 0;
      // Checked before `length` is used, so that the tempo read and the skip below stay inside the
      // track.
      if (!track.quantity(length) || length > track.left())
        return fail("event longer than its track", eventAt);
      if (status == 0xff && type == 0x51) {
        uint32_t tempo = 0;
        if (length != 3) return fail("tempo of " + std::to_string(length) + " bytes", eventAt);
        // A cursor of its own reads the value, so `track.at` still stands at the start of the data
        // when `length` is added below.
        Cursor value{track.data, track.at, track.at + 3};
        value.bigEndian(3, tempo);
        if (tempo == 0) return fail("tempo of zero", eventAt);
        tempos.push_back({tick, tempo});
      }
      track.at += length;
      if (status == 0xff && type == 0x2f) return true; // end of track; any padding is ignored
      continue;
    }
    if (status >= 0xf0) return fail("status " + hex(status) + " that a file cannot hold", eventAt);
    const unsigned kind = status & 0xf0;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    // Both are dropped below, but a wrong count would put the reader out of step for the rest of
    // the track.
    const size_t dataBytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
    unsigned d[2] = {0, 0};
    for (size_t i = 0; i < dataBytes; ++i) {
      if (!track.byte(d[i])) return fail("event cut short", eventAt);
      if (d[i] >= 0x80) return fail("status " + hex(d[i]) + " inside an event", eventAt);
    }
    // Set only here, after the data bytes proved good, so it holds nothing but channel statuses.
    running = status;
    const int channel = int(status & 0x0f);
    switch (kind) {
      case 0x90:
        if (d[1] > 0) {
          out.push_back(
            {tick, {0, TimedEvent::Kind::noteOn, channel, int(d[0]), Midi::valueNormalized(d[1])}});
          break;
        }
        [[fallthrough]]; // velocity 0 is a note-off
      case 0x80:
        out.push_back({tick, {0, TimedEvent::Kind::noteOff, channel, int(d[0]), 0.0}});
        break;
      case 0xb0:
        out.push_back(
          {tick,
           {0, TimedEvent::Kind::controller, channel, int(d[0]), Midi::valueNormalized(d[1])}});
        break;
      case 0xe0:
        // The low seven bits come first in the file: 00 40 gives (0x40 << 7) | 0 = 8192, the
        // centre of the 14-bit range.
        out.push_back({tick,
                       {0, TimedEvent::Kind::pitchBend, channel, 0,
                        Midi::pitchBendNormalized((d[1] << 7) | d[0])}});
        break;
      // Pressure and program changes end here: read for their length, but not played.
      default: break;
    }
  }
  return true; // a track without its end-of-track event still ends at its chunk's end
}

} // namespace

bool parseMidi(const unsigned char *data, size_t size, std::vector<TimedEvent> &events,
               std::string &error)
{
  // The list is filled only after the last check has passed, so a refusal at any point leaves it
  // empty.
  events.clear();
  Cursor file{data, 0, size};
  if (size < 4 || std::memcmp(data, "MThd", 4) != 0) {
    error = "not a Standard MIDI File";
    return false;
  }
  file.at = 4;
  uint32_t headerLength = 0, format = 0, trackCount = 0, division = 0;
  if (!file.bigEndian(4, headerLength) || headerLength < 6 || headerLength > file.left()) {
    error = "header chunk cut short or of a wrong length";
    return false;
  }
  const size_t headerEnd = file.at + headerLength;
  // These three reads cannot fail, as the header was just found to hold at least six bytes.
  file.bigEndian(2, format);
  file.bigEndian(2, trackCount);
  file.bigEndian(2, division);
  file.at = headerEnd; // a longer header may carry more; its first six bytes are what counts
  if (format > 2) {
    error = "format " + std::to_string(format) + " (only 0, 1 and 2 exist)";
    return false;
  }
  if (trackCount == 0 || (format == 0 && trackCount != 1)) {
    error = "format " + std::to_string(format) + " with " + std::to_string(trackCount) + " tracks";
    return false;
  }
  double secondPerTick = 0; // for SMPTE time; quarter-note time uses the tempo map
  uint32_t ticksPerQuarter = 0;
  // The top bit marks SMPTE time: the high byte is the frame rate as a negative number, the low
  // byte the ticks per frame. 0xe728 gives 25 frames and 40 ticks, so a tick lasts 1 / (25 * 40) s
  // = 1 ms.
  if (division & 0x8000) {
    const int fps = -int(int8_t(uint8_t(division >> 8)));
    const uint32_t ticksPerFrame = division & 0xff;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0) {
      error = "SMPTE time of " + std::to_string(fps) + " frames a second and "
        + std::to_string(ticksPerFrame) + " ticks a frame";
      return false;
    }
    // 29 stands for the 29.97 rate, exactly 30000 / 1001 frames a second.
    const double frameRate = fps == 29 ? 30000.0 / 1001.0 : double(fps);
    secondPerTick = 1.0 / (frameRate * ticksPerFrame);
  } else if (division == 0) {
    error = "time division of zero ticks per quarter note";
    return false;
  } else {
    // SMPTE files leave this at 0, and the loop that works out the seconds chooses its formula by
    // that.
    ticksPerQuarter = division;
  }

  std::vector<TickEvent> timed;
  std::vector<TempoChange> tempos;
  // `track` advances only past an MTrk chunk, so other chunks do not count as tracks. Each round
  // uses up at least the eight bytes of a chunk header, so a file of unknown chunks still comes to
  // an end at the size check.
  for (uint32_t track = 1; track <= trackCount;) {
    const size_t chunkAt = file.at;
    uint32_t length = 0;
    if (file.left() < 8) {
      error =
        "the file ends before track " + std::to_string(track) + " of " + std::to_string(trackCount);
      return false;
    }
    const unsigned char *type = data + file.at;
    file.at += 4;
    file.bigEndian(4, length);
    // A wrong length in an earlier chunk lands the reader among arbitrary bytes, which seldom look
    // like a type.
    if (!printableType(type)) {
      error =
        "no chunk type at byte " + std::to_string(chunkAt) + " (a chunk length before it is wrong)";
      return false;
    }
    if (length > file.left()) {
      error = "chunk at byte " + std::to_string(chunkAt) + " claims " + std::to_string(length)
        + " bytes, past the end of the file";
      return false;
    }
    // Ends where the chunk ends, so a track cannot read into its neighbour. `file.at` then moves
    // on by the stated length, wherever the track's own events stopped.
    const Cursor chunk{data, file.at, file.at + length};
    file.at += length;
    if (std::memcmp(type, "MTrk", 4) != 0) continue; // unknown chunks are skipped
    if (!parseTrack(chunk, int(track), timed, tempos, error)) return false;
    ++track;
  }

  // All tracks on one time line; at equal ticks the earlier track, then file order, comes first.
  std::stable_sort(timed.begin(), timed.end(),
                   [](const TickEvent &a, const TickEvent &b) { return a.tick < b.tick; });
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange &a, const TempoChange &b) { return a.tick < b.tick; });
  events.reserve(timed.size());
  // Both lists are sorted, so one walk is enough: `segmentTick` and `segmentSecond` are the point
  // where the current tempo began.
  size_t nextTempo = 0;
  uint64_t segmentTick = 0;
  double segmentSecond = 0;
  double tempo = defaultTempo;
  for (auto &t : timed) {
    if (ticksPerQuarter) {
      // Tempo changes up to and at this tick set the pace from their tick on.
      for (; nextTempo < tempos.size() && tempos[nextTempo].tick <= t.tick; ++nextTempo) {
        // With 480 ticks a quarter note and a change to 250000 at tick 480, the first segment
        // lasts 480 * 500000 / (1e6 * 480) = 0.5 s. An event at tick 960 then falls at 0.5 + 0.25
        // = 0.75 s.
        segmentSecond +=
          double(tempos[nextTempo].tick - segmentTick) * tempo / (1e6 * ticksPerQuarter);
        segmentTick = tempos[nextTempo].tick;
        // Replaced last, because the sum above needs the tempo that held up to this tick.
        tempo = tempos[nextTempo].microsecondsPerQuarter;
      }
      t.event.timeSecond =
        segmentSecond + double(t.tick - segmentTick) * tempo / (1e6 * ticksPerQuarter);
    } else {
      t.event.timeSecond = double(t.tick) * secondPerTick;
    }
    events.push_back(t.event);
  }
  return true;
}

bool readMidiFile(const std::string &path, std::vector<TimedEvent> &events, std::string &error)
{
  events.clear();
  std::vector<char> bytes;
  if (!Files::readWholeFile(path, maxMidiFileBytes, bytes, error)) {
    error = "MIDI file: " + error;
    return false;
  }
  std::string detail;
  if (!parseMidi(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), events,
                 detail)) {
    // Repeats parseMidi's first test to tell a file of another kind from a MIDI file that is
    // damaged.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0)
      error = "not a Standard MIDI File: " + path;
    else error = "damaged MIDI file " + path + ": " + detail;
    return false;
  }
  return true;
}

std::vector<TimedEvent> demoPhrase()
{
  struct Strike {
    double at;
    int pitch;
    uint32_t velocity; // MIDI's own 7 bits, so that both faces play the same notes
    double hold;
  };
  // Strikes of different weight over two octaves, the last one left to ring.
  const Strike strikes[] = {
    {0.00, 60, 114, 0.25}, {0.60, 67, 76, 0.20}, {1.10, 72, 95, 0.20}, {1.70, 64, 64, 0.30},
    {2.40, 55, 127, 0.40}, {3.20, 79, 57, 0.15}, {3.60, 76, 70, 0.15}, {4.00, 48, 121, 1.50},
  };
  std::vector<TimedEvent> events;
  for (const auto &s : strikes) {
    events.push_back(
      {s.at, TimedEvent::Kind::noteOn, 0, s.pitch, Midi::valueNormalized(s.velocity)});
    events.push_back({s.at + s.hold, TimedEvent::Kind::noteOff, 0, s.pitch, 0.0});
  }
  // The phrase as written is already in order, since each hold ends before the next strike. The
  // sort keeps it so if a strike is changed to overlap the next, as the renderer takes events
  // strictly in list order.
  std::stable_sort(events.begin(), events.end(), [](const TimedEvent &a, const TimedEvent &b) {
    return a.timeSecond < b.timeSecond;
  });
  return events;
}

std::vector<TimedEvent> noteSequence(const std::vector<int> &pitches, double velocity,
                                     double holdSecond)
{
  std::vector<TimedEvent> events;
  for (size_t i = 0; i < pitches.size(); ++i) {
    // The pairs are pushed in time order, so no sort is needed: three notes of 0.5 s begin at 0,
    // 0.5 and 1.0, and the last ends at 1.5.
    const double at = double(i) * holdSecond;
    events.push_back({at, TimedEvent::Kind::noteOn, 0, pitches[i], velocity});
    events.push_back({at + holdSecond, TimedEvent::Kind::noteOff, 0, pitches[i], 0.0});
  }
  return events;
}

} // namespace Render
} // namespace Vantrel
