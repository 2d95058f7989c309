// SPDX-License-Identifier: GPL-3.0-or-later
// The renders every face of the plug-in must play as the VST 3 face does, byte for byte: the
// MIDI files they play and the table of cases, shared by the LV2 and the CLAP render tests.
#pragma once

#include "midibytes.hpp"
#include "renderrun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace VantrelTest {

// Notes, volume and expression, the wheel, on two channels: MIDI's own values, which every
// face receives alike.
inline std::string phraseFile()
{
  std::string track = tempo(0, 500000);
  track += event(0, {0x90, 60, 110});
  track += event(96, {0xb0, 7, 90});
  track += event(96, {0xe1, 0x10, 0x50});
  track += event(192, {0x80, 60, 0});
  track += event(0, {0x91, 67, 64});
  track += event(96, {0xb1, 11, 70});
  track += event(96, {0xe0, 0x00, 0x20});
  track += event(192, {0x81, 67, 0});
  track += event(0, {0x90, 48, 127});
  track += event(384, {0x80, 48, 0});
  track += endOfTrack;
  return header(0, 1, 480) + chunk("MTrk", track);
}

// Notes on two channels, one pitch struck twice, ended by all notes off (on another channel
// than the notes) and, after more notes, by all sound off: every one of them ends on each face.
inline std::string allNotesOffFile()
{
  std::string track = tempo(0, 500000);
  track += event(0, {0x90, 60, 110});
  track += event(30, {0x91, 67, 64});
  track += event(30, {0x90, 60, 90});
  track += event(30, {0x91, 48, 127});
  track += event(200, {0xb2, 123, 0});
  track += event(400, {0x90, 72, 100});
  track += event(20, {0x90, 52, 70});
  track += event(300, {0xb0, 120, 0});
  track += endOfTrack;
  return header(0, 1, 480) + chunk("MTrk", track);
}

// One key struck twice before either note-off, and overlapping notes ended out of the order
// they began: each note-off ends the oldest note of its key, as MIDI's do.
inline std::string sameKeyFile()
{
  std::string track = tempo(0, 500000);
  track += event(0, {0x90, 60, 100});
  track += event(60, {0x90, 60, 40});
  track += event(120, {0x80, 60, 0});
  track += event(200, {0x80, 60, 0});
  track += event(10, {0x90, 64, 90});
  track += event(40, {0x90, 67, 70});
  track += event(90, {0x80, 64, 0});
  track += event(0, {0x90, 64, 127});
  track += event(150, {0x80, 67, 0});
  track += event(100, {0x80, 64, 0});
  track += endOfTrack;
  return header(0, 1, 480) + chunk("MTrk", track);
}

// 5000 note-ons on one tick, more than a block's first 64 KiB of events, and their note-offs
// on another.
inline std::string crowdedTickFile()
{
  std::string track = tempo(0, 500000);
  for (int i = 0; i < 5000; ++i) track += event(0, {0x90, 24 + i % 80, 1 + i % 127});
  for (int i = 0; i < 5000; ++i) track += event(i ? 0 : 240, {0x80, 24 + i % 80, 0});
  track += endOfTrack;
  return header(0, 1, 480) + chunk("MTrk", track);
}

// The MIDI files the cases name, into `dir`.
inline void writeFaceMidiFiles(const fs::path &dir)
{
  writeBytes(dir / "phrase.mid", phraseFile());
  writeBytes(dir / "allnotesoff.mid", allNotesOffFile());
  writeBytes(dir / "crowded.mid", crowdedTickFile());
  writeBytes(dir / "samekey.mid", sameKeyFile());
}

// The same sound, bit for bit (the files' headers carry the time they were written).
inline bool sameSamples(const Audio &a, const Audio &b)
{
  return a.rate == b.rate && a.channels == b.channels && a.samples.size() == b.samples.size()
    && std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0;
}

// Where two sounds part: the first frame whose samples differ (-1 when none does, or the
// whole length when the files differ in their layout).
inline long firstDifferentFrame(const Audio &a, const Audio &b)
{
  if (a.rate != b.rate || a.channels != b.channels || a.samples.size() != b.samples.size())
    return long(std::max(a.samples.size(), b.samples.size()));
  for (size_t i = 0; i < a.samples.size(); ++i) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a.samples[i], sizeof(x));
    std::memcpy(&y, &b.samples[i], sizeof(y));
    if (x != y) return long(i / size_t(std::max(1, a.channels)));
  }
  return -1;
}

// A file of the test's folder, quoted for the command line.
inline std::string in(const fs::path &dir, const std::string &name)
{
  return quoted((dir / name).string());
}

struct FaceCase {
  friend void PrintTo(const FaceCase &c, std::ostream *out) { *out << c.name; }
  const char *name;
  std::string arguments; // besides the plug-in and the output; "%" stands for the MIDI file
  const char *midi = "phrase.mid";
};

inline std::vector<FaceCase> faceCases()
{
  return {FaceCase{"midiFile", "%"},
          FaceCase{"preset", "-P 'Cymbals - Crash' %"},
          FaceCase{"settings", "-s gain=-6 -s octave=-1 -s tremoloMix=0.25 -n fdnSeed=0.5 %"},
          FaceCase{"notes", "--note 60,64,67 --velocity 1 --length 0.3 -P Glass"},
          FaceCase{"builtInPhrase", "-P Crash"},
          FaceCase{"allNotesOff", "%", "allnotesoff.mid"},
          FaceCase{"sameKeyTwice", "%", "samekey.mid"},
          FaceCase{"crowdedTick", "%", "crowded.mid"}};
}

// The arguments of a case for a render in `dir` (its MIDI file named in full).
inline std::string faceArguments(const FaceCase &c, const fs::path &dir)
{
  std::string args = c.arguments + " -q -t 1 -b 256";
  if (const auto at = args.find('%'); at != std::string::npos) args.replace(at, 1, in(dir, c.midi));
  return args;
}

// A case rendered in `dir` through the VST 3 bundle and through `face` (each a --plugin
// argument): the same samples, or the frame where they part.
inline void expectTheVst3FacesSamples(const std::string &vst3, const std::string &face,
                                      const FaceCase &c, const fs::path &dir)
{
  fs::create_directories(dir);
  writeFaceMidiFiles(dir);
  const std::string args = faceArguments(c, dir);
  const Run reference = render(vst3 + " " + args + " -o " + in(dir, "vst3.wav"), dir);
  ASSERT_EQ(reference.exitCode, 0) << reference.errorText;
  const Run run = render(face + " " + args + " -o " + in(dir, "face.wav"), dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  const Audio a = readAudio(dir / "vst3.wav");
  ASSERT_GT(a.peak(), 1e-4) << "the render is silent";
  const Audio b = readAudio(dir / "face.wav");
  EXPECT_TRUE(sameSamples(a, b)) << "they part at frame " << firstDifferentFrame(a, b);
}

} // namespace VantrelTest
