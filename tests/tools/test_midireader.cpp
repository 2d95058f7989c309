// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool's MIDI reader: damaged files refused with one line (by the reader and by the
// tool), what the format allows taken, and the same events as libsmf reads.
#include "midibytes.hpp"
#include "noteschedule.hpp"
#include "renderrun.hpp"

#include <gtest/gtest.h>
#include <smf.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace VantrelTest;

// The test feeds MIDI byte strings, built in memory, to the render tool's parser and to the tool
// itself, and compares what comes back with fixed expectations or with libsmf. The first test
// starts from one whole file, damages it in a single respect per case, and requires a refusal both
// from parseMidi and from the program run on the same bytes. The second turns to unusual but valid
// files and checks the time of the last event. The third has readMidiFile and libsmf read one
// two-track file and compares the two event lists entry by entry.
TEST(MidiReader, DamagedFilesAreRefusedWithOneLineByTheReaderAndTheTool)
{
  const auto dir = scratch();
  // The two cases with a wrong track length depend on this size. A length of 20 swallows the next
  // chunk's 8-byte header, so note data stands where a chunk should begin. A length of 10 cuts the
  // end-of-track event after 2 of its 4 bytes. Changing the notes means choosing both numbers
  // anew.
  const std::string notes =
    event(0, {0x90, 60, 100}) + event(96, {0x80, 60, 0}) + endOfTrack; // 12 bytes
  const std::string track = chunk("MTrk", notes);
  const std::string file = header(0, 1, 96) + track;
  // In an SMPTE division the high byte is the negated frame rate in two's complement, here 0x100 -
  // 23 = 0xE9, and the low byte the ticks in a frame. The format knows the rates 24, 25, 29 and
  // 30, so 23 must be refused.
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
    {"header length below 6", "MThd" + bigEndian(2, 4) + bigEndian(0, 2) + track},
    {"header length past the end", "MThd" + bigEndian(1000, 4) + bigEndian(0, 6) + track},
    {"format 3", header(3, 1, 96) + track},
    {"format 0 with two tracks", header(0, 2, 96) + track + track},
    {"no tracks", header(1, 0, 96)},
    {"zero ticks per quarter", header(0, 1, 0) + track},
    {"SMPTE rate of 23 frames", header(0, 1, (0x100 - 23) << 8 | 40) + track},
    {"cut between tracks", header(1, 2, 96) + track},
    {"cut inside a track", file.substr(0, file.size() - 3)},
    {"cut inside a chunk header", header(1, 2, 96) + track + "MTr"},
    {"track length too long", header(1, 2, 96) + "MTrk" + bigEndian(20, 4) + notes + track},
    {"track length too short", header(1, 2, 96) + "MTrk" + bigEndian(10, 4) + notes + track},
    {"running status with no status",
     header(0, 1, 96) + chunk("MTrk", event(0, {60, 100}) + endOfTrack)},
    {"delta time of five bytes", header(0, 1, 96) + chunk("MTrk", "\x81\x81\x81\x81\x01" + notes)},
    {"meta event past its track",
     header(0, 1, 96) + chunk("MTrk", event(0, {0xff, 0x01, 100}) + "abc")},
    {"system exclusive past its track",
     header(0, 1, 96) + chunk("MTrk", event(0, {0xf0, 50, 1, 2}))},
    {"real-time status in a file", header(0, 1, 96) + chunk("MTrk", event(0, {0xf8}) + notes)},
    {"tempo of two bytes",
     header(0, 1, 96) + chunk("MTrk", event(0, {0xff, 0x51, 2, 7, 0xa1}) + notes)},
    {"tempo of zero", header(0, 1, 96) + chunk("MTrk", tempo(0, 0) + notes)},
    {"status byte inside an event",
     header(0, 1, 96) + chunk("MTrk", event(0, {0x90, 60, 0x90}) + endOfTrack)},
  };
  const auto out = dir / "x.wav";
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    // A sound file left by an earlier case would make the existence check at the end of this one
    // fail for the wrong reason.
    fs::remove(out);
    std::vector<Vantrel::Render::TimedEvent> events;
    std::string error;
    EXPECT_FALSE(Vantrel::Render::parseMidi(reinterpret_cast<const unsigned char *>(k.bytes.data()),
                                            k.bytes.size(), events, error));
    // Cases such as the one cut between tracks hold a whole, readable track before the damage; its
    // events must not come out with the refusal.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    writeBytes(dir / "in.mid", k.bytes);
    const auto run =
      render("-q -o \"" + out.string() + "\" \"" + (dir / "in.mid").string() + "\"", dir);
    EXPECT_NE(run.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(run.errorText.rfind("vantrel-render: error: damaged MIDI file ", 0), 0u)
      << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
    EXPECT_FALSE(fs::exists(out));
  }
}

// Each case must yield exactly the two note events, so header padding, unknown chunks and tempo
// events may shift the times but never appear as events themselves.
TEST(MidiReader, AcceptsWhatTheFormatAllows)
{
  // Note on at 0, off at 96 ticks: half a second at 96 ticks a quarter and 120 beats a minute.
  const std::string notes = event(0, {0x90, 60, 100}) + event(96, {0x80, 60, 0});
  const struct {
    const char *name;
    std::string bytes;
    // The time of the note-off. At 25 frames of 40 ticks there are 1000 ticks a second, so 96
    // ticks last 0.096 s whatever the tempo. Rate 29 stands for 30000/1001 frames a second, which
    // gives 0.32032 s with 10 ticks a frame. With the tempo change at tick 48, the first half
    // takes 0.25 s and the second, at one second a quarter, 0.5 s.
    double lastSecond;
  } cases[] = {
    {"no end-of-track event", header(0, 1, 96) + chunk("MTrk", notes), 0.5},
    {"unknown chunk skipped",
     header(0, 1, 96) + chunk("XFIH", "abc") + chunk("MTrk", notes + endOfTrack), 0.5},
    {"longer header",
     "MThd" + bigEndian(8, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(96, 2)
       + bigEndian(0, 2) + chunk("MTrk", notes + endOfTrack),
     0.5},
    {"padding after the end of track",
     header(0, 1, 96) + chunk("MTrk", notes + endOfTrack + std::string(2, '\0')), 0.5},
    {"SMPTE time, 25 frames of 40 ticks",
     header(0, 1, (0x100 - 25) << 8 | 40) + chunk("MTrk", notes + endOfTrack), 0.096},
    {"SMPTE time, 29.97 frames of 10 ticks",
     header(0, 1, (0x100 - 29) << 8 | 10) + chunk("MTrk", notes + endOfTrack),
     96 * 1001.0 / 300000},
    {"tempo ignored in SMPTE time",
     header(0, 1, (0x100 - 25) << 8 | 40) + chunk("MTrk", tempo(0, 100000) + notes + endOfTrack),
     0.096},
    {"tempo in another track",
     header(1, 2, 96) + chunk("MTrk", tempo(48, 1000000) + endOfTrack)
       + chunk("MTrk", notes + endOfTrack),
     0.25 + 0.5},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Vantrel::Render::TimedEvent> events;
    std::string error;
    ASSERT_TRUE(Vantrel::Render::parseMidi(reinterpret_cast<const unsigned char *>(k.bytes.data()),
                                           k.bytes.size(), events, error))
      << error;
    // The assertion has to stop the test here, since the lines below index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Vantrel::Render::TimedEvent::Kind::noteOn);
    EXPECT_EQ(events[1].kind, Vantrel::Render::TimedEvent::Kind::noteOff);
    EXPECT_EQ(events[0].timeSecond, 0.0);
    EXPECT_NEAR(events[1].timeSecond, k.lastSecond, 1e-12);
  }
}

TEST(MidiReader, AgreesWithLibsmf)
{
  // Two tracks: tempo changes in the first; running status, a zero-velocity note-on, a
  // controller, pitch bend, another channel, system exclusive and a meta text in the second.
  const auto dir = scratch();
  // Both later tempo changes fall between or on events of the other track, so the times agree only
  // if the tempo map is applied across tracks.
  const std::string tempos =
    tempo(0, 400000) + tempo(480, 600000) + tempo(480, 250000) + endOfTrack;
  // The two events that begin with 62 carry no status byte and reuse 0x90. After the system
  // exclusive and the meta event the status is written out again, because those end running
  // status.
  const std::string notes = event(0, {0x90, 60, 100}) + event(100, {62, 80}) + event(50, {62, 0})
    + event(350, {0xb0, 7, 64}) + event(200, {0xe0, 0, 96}) + event(300, {0x91, 64, 127})
    + event(100, {0xf0, 2, 0x43, 0xf7}) + event(10, {0xff, 0x01, 3, 'a', 'b', 'c'})
    + event(390, {0x81, 64, 0}) + event(0, {0x90, 67, 1}) + event(900, {0x80, 67, 0})
    + event(0, {0xb1, 11, 127}) + endOfTrack;
  writeBytes(dir / "in.mid", header(1, 2, 480) + chunk("MTrk", tempos) + chunk("MTrk", notes));

  std::vector<Vantrel::Render::TimedEvent> ours;
  std::string error;
  ASSERT_TRUE(Vantrel::Render::readMidiFile((dir / "in.mid").string(), ours, error)) << error;

  smf_t *smf = smf_load((dir / "in.mid").c_str());
  ASSERT_NE(smf, nullptr);
  std::vector<Vantrel::Render::TimedEvent> theirs;
  using Kind = Vantrel::Render::TimedEvent::Kind;
  // libsmf hands out the events of both tracks merged in time order, with the tempo map already
  // worked into time_seconds, so the tempo events can be dropped here.
  while (smf_event_t *e = smf_get_next_event(smf)) {
    // The length test keeps the reads of m[2] within the event. System exclusive has no case in
    // the switch and adds nothing there.
    if (smf_event_is_metadata(e) || e->midi_buffer_length < 3) continue;
    const unsigned char *m = e->midi_buffer;
    const int channel = m[0] & 0x0f;
    switch (m[0] & 0xf0) {
      case 0x90:
        if (m[2]) theirs.push_back({e->time_seconds, Kind::noteOn, channel, m[1], m[2] / 127.0});
        else theirs.push_back({e->time_seconds, Kind::noteOff, channel, m[1], 0.0});
        break;
      case 0x80: theirs.push_back({e->time_seconds, Kind::noteOff, channel, m[1], 0.0}); break;
      case 0xb0:
        theirs.push_back({e->time_seconds, Kind::controller, channel, m[1], m[2] / 127.0});
        break;
      case 0xe0:
        // The two data bytes form a 14-bit number, low 7 bits first: 0 and 96 give 96 * 128 =
        // 12288, and 12288 / 16383 is about 0.75. A bend has no number of its own, so 0 stands in
        // that field.
        theirs.push_back(
          {e->time_seconds, Kind::pitchBend, channel, 0, ((m[2] << 7) | m[1]) / 16383.0});
        break;
    }
  }
  smf_delete(smf);

  // Twelve events are written before the end of the second track; the system exclusive and the
  // meta text drop out.
  ASSERT_EQ(ours.size(), 10u);
  ASSERT_EQ(ours.size(), theirs.size());
  // Comparing by index also checks the order of events at the same time, such as the note-off and
  // note-on that share tick 1500.
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(ours[i].timeSecond, theirs[i].timeSecond, 1e-9);
    EXPECT_EQ(ours[i].kind, theirs[i].kind);
    EXPECT_EQ(ours[i].channel, theirs[i].channel);
    EXPECT_EQ(ours[i].number, theirs[i].number);
    EXPECT_EQ(ours[i].value, theirs[i].value);
  }
  EXPECT_NEAR(ours.back().timeSecond, 1.75, 1e-9); // 0.4 + 0.6 s, then 1440 ticks at 0.25 s
}

} // namespace
