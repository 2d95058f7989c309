// SPDX-License-Identifier: GPL-3.0-or-later
// Preset sources: values as the panel shows them become the store's normalized values, and
// anything a build must not accept is refused with its file and line.
#include "preset/presetsource.hpp"

#include "source/parameter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace Steinberg::Synth;
using Vantrel::Preset::Source;

// Preset texts are parsed from string literals, and the outcome is checked at three levels: the
// parsed settings, the binary state built from them, and the preset file the compiler program
// writes. Accepted values are decoded from the state through a parameter store, which ties the
// units shown on the panel to the raw values. The refusal tests pair each bad text with the
// message and the line number it must produce. Lines that describe the sound and its measured
// figures are parsed into separate information that must leave the state untouched. The last test
// runs the compiler itself, first on a bad source and then on a good one.
TEST(PresetSource, ValuesAsThePanelShowsThemBecomeTheStoresValues)
{
  Source source;
  std::string error;
  ASSERT_TRUE(Vantrel::Preset::parse("# A test bell.\n"
                                     "gain = -6.0205999132796239\n"
                                     "  octave=-3  \n"
                                     "\n"
                                     "# a comment between settings\n"
                                     "gateReleaseSecond = 2.5\n"
                                     "fdnLowpassCutoffSemi = -12\n"
                                     "lowpassCutoffSemi7 = 3\n"
                                     "pitchA4Hz = 442\n"
                                     "semitone = -7\n"
                                     "oscGain = -inf\n"
                                     "equalTemperament = 19\n",
                                     "bell.txt", source, error))
    << error;
  EXPECT_EQ(source.description, "A test bell.");
  // Nine lines set a value; the blank line and the second comment add nothing, and only the first
  // comment becomes the description.
  ASSERT_EQ(source.settings.size(), 9u);

  // The blob, decoded by a store, reads the raw values back.
  const auto blob = Vantrel::Preset::stateBlob(source);
  // Checked before anything is decoded, because rawOf copies from computed offsets without a bound
  // of its own.
  ASSERT_EQ(blob.size(), stateBlobBytes);
  GlobalParameter store;
  auto isInteger = [](uint32_t id) { return parameterRow(id).scale.kind == ValueKind::integer; };
  // The state holds the values packed in ID order, 4 bytes for an integer and 8 for a real, so an
  // entry's place is the sum of the sizes before it. The gain, with ID 1, starts at byte 4 if ID 0
  // is an integer. A value's type or position in the parameter table therefore decides where every
  // later one is read.
  auto rawOf = [&](uint32_t id) {
    size_t offset = 0;
    for (uint32_t i = 0; i < id; ++i) offset += isInteger(i) ? 4 : 8;
    if (isInteger(id)) {
      uint32_t v;
      // Entries are packed without padding, so a double may start at a multiple of 4 only; copying
      // the bytes avoids a misaligned read.
      std::memcpy(&v, blob.data() + offset, 4);
      store.value[id]->setFromInt(v);
    } else {
      double v;
      std::memcpy(&v, blob.data() + offset, 8);
      store.value[id]->setFromNormalized(v);
    }
    return store.value[id]->getDouble();
  };
  using namespace ParameterID;
  EXPECT_NEAR(rawOf(gain), 0.5, 1e-12); // -6.02 dB
  // Integers are stored as steps above the panel's lowest value. The octave starts at -12, so -3
  // becomes 9; A4 starts at 100 Hz, so 442 becomes 342. In the same way -7 semitones is 113, 120
  // steps up from 0, and a temperament of 19 is 18.
  EXPECT_EQ(rawOf(octave), 9.0);        // the panel's -3
  EXPECT_EQ(rawOf(pitchA4Hz), 342.0);   // 442 Hz
  EXPECT_EQ(rawOf(semitone), 113.0);
  EXPECT_EQ(rawOf(equalTemperament), 18.0);
  // Minus infinity decibels is an amplitude of exactly zero, so no tolerance is needed.
  EXPECT_EQ(rawOf(oscGain), 0.0); // off
  EXPECT_NEAR(rawOf(gateReleaseSecond), 2.5, 1e-12);
  EXPECT_NEAR(rawOf(fdnLowpassCutoffSemi), -12.0, 1e-12);
  // The numbered parameters have consecutive IDs, which lets the eighth be reached from the first.
  EXPECT_NEAR(rawOf(lowpassCutoffSemi0 + 7), 3.0, 1e-12);
  EXPECT_NEAR(rawOf(gateAttackSecond), 0.01, 1e-12); // untouched: its default
}

// A number written with more digits than a host's text field holds is still that number.
TEST(PresetSource, ALongNumberIsReadWhole)
{
  Source longForm, shortForm;
  std::string error;
  // The digits make 5e126, and the exponent brings that down to 0.5. The exponent stands at the
  // very end of 132 characters, so a reader that cut the text short would lose it and get a number
  // far out of range.
  ASSERT_TRUE(Vantrel::Preset::parse("# d\noscDecay = 5" + std::string(126, '0') + "e-127\n",
                                     "long.txt", longForm, error))
    << error;
  ASSERT_TRUE(Vantrel::Preset::parse("# d\noscDecay = 0.5\n", "short.txt", shortForm, error))
    << error;
  ASSERT_EQ(longForm.settings.size(), 1u);
  EXPECT_EQ(longForm.settings[0].normalized, shortForm.settings[0].normalized);
}

TEST(PresetSource, RefusesWhatABuildMustNotAccept)
{
  struct Case {
    // A std::string, since one row carries a zero byte in its middle that a plain C string would
    // end at.
    std::string text;
    const char *message; // expected in the error, after "p.txt:<line>: "
    int line;
  };
  const Case cases[] = {
    {"# d\ngain = -6\nnoSuchThing = 1\n", "unknown parameter 'noSuchThing'", 3},
    {"# d\ngain -6\n", "expected 'identifier = value'", 2},
    {"# d\ngain = loud\n", "'loud' is not a number", 2},
    {"# d\ngain = 0.5dB\n", "'0.5dB' is not a number", 2},
    {"# d\ngain = nan\n", "is not a number", 2},
    {"# d\ngain =\n", "is not a number", 2},
    {"# d\ngain = 61\n", "outside its range -inf .. 60", 2},
    {"# d\ngain = inf\n", "outside its range -inf .. 60", 2},
    {"# d\nfdnLowpassCutoffSemi = -121\n", "outside its range -120 .. 200", 2},
    {"# d\nfdnLowpassCutoffSemi = -inf\n", "outside its range -120 .. 200", 2},
    {"# d\noscDecay = 0\n", "outside its range 0.0001 .. 100", 2},
    {"# d\noctave = 99\n", "'octave' = 99 is outside its range -12 .. 4", 2},
    {"# d\noctave = -13\n", "'octave' = -13 is outside its range -12 .. 4", 2},
    {"# d\npitchA4Hz = 99\n", "outside its range 100 .. 1000", 2},
    {"# d\noctave = 1.5\n", "'octave' takes whole numbers only", 2},
    {"# d\noctave = 0\n", "is its default; leave it out", 2},
    {"# d\npitchA4Hz = 440\n", "is its default; leave it out", 2},
    {"# d\ngain = 0\n", "is its default; leave it out", 2},
    {"# d\ngain = -6\n\ngain = -12\n", "'gain' is already set on line 2", 4},
    {"gain = -6\n", "no description", 1},
    // The whole text is the number: nothing after it, however long it is.
    {"# d\noscDecay = 5" + std::string(126, '0') + "e-127x\n", "is not a number", 2},
    {"# d\noscDecay = 0.5" + std::string(1, '\0') + "garbage\n", "'0.5?garbage' is not a number",
     2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Source source;
    std::string error;
    EXPECT_FALSE(Vantrel::Preset::parse(c.text, "p.txt", source, error));
    const std::string where = "p.txt:" + std::to_string(c.line) + ": ";
    // The file and line must open the message, while the expected words may stand anywhere in it.
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(PresetSource, WhatTheSoundIsAndHowItMeasures)
{
  Source source;
  std::string error;
  // The figures for note 36 span two literals but form one line of text. Those for note 84 follow
  // a setting, so sound lines and settings may be mixed.
  ASSERT_TRUE(Vantrel::Preset::parse(
    "# A test cymbal.\n"
    "class: cymbal\n"
    "reference note: 60\n"
    "range: 36-84\n"
    "at 36: T60 2.41 s, centroid 5310 Hz, below 500 Hz 8.1 %, 3-15 kHz 55.2 %, loudness -20.3 "
    "LUFS\n"
    "gain = 0.5\n"
    "at 84: T60 0.9 s, centroid 7000 Hz, below 500 Hz 1 %, 3-15 kHz 70 %, loudness -22 LUFS\n",
    "c.txt", source, error))
    << error;
  const auto &info = source.info;
  EXPECT_TRUE(info.hasClass);
  EXPECT_EQ(info.soundClass, Vantrel::Preset::SoundClass::cymbal);
  EXPECT_EQ(info.referenceNote, 60);
  EXPECT_EQ(info.lowestNote, 36);
  EXPECT_EQ(info.highestNote, 84);
  ASSERT_EQ(info.figures.size(), 2u);
  const auto *f = info.figuresAt(36);
  ASSERT_TRUE(f);
  EXPECT_DOUBLE_EQ(f->t60Second, 2.41);
  EXPECT_DOUBLE_EQ(f->centroidHz, 5310);
  // Percentages in the text are kept as fractions: 8.1 % becomes 0.081.
  EXPECT_DOUBLE_EQ(f->lowShare, 0.081);
  EXPECT_DOUBLE_EQ(f->highShare, 0.552);
  EXPECT_DOUBLE_EQ(f->loudnessLufs, -20.3);
  // Note 60 lies within the range and is even the reference note, but has no line of its own:
  // figures are neither interpolated nor borrowed from a neighbour.
  EXPECT_EQ(info.figuresAt(60), nullptr);
  // The line the tools write reads back as the same figures.
  Source again;
  // The tolerances below leave room for the rounding of the written text, half a hertz for the
  // centroid.
  ASSERT_TRUE(Vantrel::Preset::parse("# d\n" + Vantrel::Preset::figuresLine(*f) + "\n", "c.txt",
                                     again, error))
    << error;
  EXPECT_NEAR(again.info.figures.at(0).centroidHz, 5310, 0.5);
  EXPECT_NEAR(again.info.figures.at(0).highShare, 0.552, 1e-9);

  // The sound's lines do not change the preset.
  Source plain;
  ASSERT_TRUE(Vantrel::Preset::parse("# A test cymbal.\ngain = 0.5\n", "c.txt", plain, error));
  EXPECT_EQ(Vantrel::Preset::stateBlob(plain), Vantrel::Preset::stateBlob(source));
}

TEST(PresetSource, RefusesMalformedSoundLines)
{
  // A complete, valid set of figures, so that the rows built on it fail only for the note number,
  // the repetition or the extra word.
  const std::string figures =
    "T60 2 s, centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness -20 LUFS";
  struct Case {
    std::string line;
    const char *message;
  };
  // Class names are matched with their case. In the row about band shares, 60 % and 50 % add up to
  // 110 % for two bands that do not overlap.
  const Case cases[] = {
    {"class: bell", "class 'bell' is none of tonal, cymbal, hat, gong, metal, texture"},
    {"class: Cymbal", "is none of"},
    {"class: hat\nclass: hat", "the class is already stated"},
    {"reference note: 128", "is not a note number 0..127"},
    {"reference note: 60.5", "is not a note number"},
    {"reference note: C4", "is not a note number"},
    {"reference note: 60\nreference note: 61", "already stated"},
    {"range: 84-36", "is not 'LOW-HIGH'"},
    {"range: 36", "is not 'LOW-HIGH'"},
    {"range: 36-84\nrange: 36-84", "already stated"},
    {"range: 48-72\nreference note: 84", "the reference note 84 lies outside the range 48-72"},
    {"at 60: T60 2 s, centroid 5000 Hz", "figures are not in the form"},
    {"at 60: " + figures + " extra", "figures are not in the form"},
    {"at 60: T60 two s, centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness -20 LUFS",
     "figures are not in the form"},
    {"at 60: T60 2 s centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness -20 LUFS",
     "figures are not in the form"},
    {"at 60: T60 0 s, centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness -20 LUFS",
     "T60 and centroid must be above 0"},
    {"at 60: T60 2 s, centroid 5000 Hz, below 500 Hz 60 %, 3-15 kHz 50 %, loudness -20 LUFS",
     "band shares"},
    {"at 60: T60 2 s, centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness 3 LUFS",
     "above 0 LUFS"},
    {"at 200: " + figures, "does not name a note number"},
    {"at 60: " + figures + "\nat 60: " + figures, "the figures at 60 are already stated"},
    {"colour: blue", "expected 'identifier = value'"},
  };
  for (const auto &c : cases) {
    Source source;
    std::string error;
    const std::string text = "# d\ngain = 0.5\n" + c.line + "\n";
    EXPECT_FALSE(Vantrel::Preset::parse(text, "p.txt", source, error)) << c.line;
    const int line = 3 + int(std::count(c.line.begin(), c.line.end(), '\n'));
    const std::string where = "p.txt:" + std::to_string(line) + ": ";
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The build runs the compiler; a refused source must fail it and leave no preset behind.
TEST(PresetCompiler, ABadSourceFailsTheBuildStepAndLeavesNoFile)
{
  const std::string dir = VANTREL_SCRATCH_DIR;
  std::system(("mkdir -p '" + dir + "'").c_str());
  const std::string source = dir + "/Bad.txt", output = dir + "/Bad.vstpreset";
  // The old output stands for the result of an earlier build. If a failed run left it there, the
  // build could go on with a preset that no longer matches its source.
  std::ofstream(output) << "stale";
  // The stream is a temporary, closed and flushed at the end of the statement, so the text is on
  // disk before the compiler starts.
  std::ofstream(source) << "# bad\nfdnFeedback = 2\n";
  const std::string command = std::string("'") + VANTREL_PRESET_COMPILER + "' '" + source + "' '"
    + output + "' Test 2>'" + dir + "/error.txt'";
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream errorText(dir + "/error.txt");
  std::string line;
  std::getline(errorText, line);
  EXPECT_NE(line.find("Bad.txt:2: 'fdnFeedback' = 2 is outside its range"), std::string::npos)
    << line;
  EXPECT_FALSE(std::ifstream(output).good());

  // Opening the file again empties it, so the good source replaces the bad one and the same
  // command can be run a second time.
  std::ofstream(source) << "# good\nfdnFeedback = 0.5\n";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream built(output, std::ios::binary);
  // Starting from zeros means that a missing or very short output fails the comparison instead of
  // comparing leftover memory.
  char header[4] = {};
  built.read(header, 4);
  EXPECT_EQ(std::string(header, 4), "VST3");
}

} // namespace
