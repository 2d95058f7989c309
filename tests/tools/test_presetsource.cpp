// SPDX-License-Identifier: GPL-3.0-or-later
// Preset sources: values as the panel shows them become the store's normalized values, and
// anything a build must not accept is refused with its file and line.
#include "preset/presetsource.hpp"

#include "source/parameter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg::Synth;
using Vantrel::Preset::Source;

TEST(PresetSource, ValuesAsThePanelShowsThemBecomeTheStoresValues)
{
  // Each setting is written in the panel's units, encoded into the blob, then decoded here by hand
  // and pushed through a real parameter store. A mistake in the unit conversion, the blob layout
  // or the order of the parameters therefore shows up as a wrong raw value.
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
  // Nine assignments follow the description. The padded octave line counts like the rest, while
  // the blank line and the second comment add neither a setting nor any text to the description.
  ASSERT_EQ(source.settings.size(), 9u);

  // The blob, decoded by a store, reads the raw values back.
  const auto blob = Vantrel::Preset::stateBlob(source);
  // This has to be an assertion, because rawOf copies from computed offsets without checking
  // bounds, and a short blob would be read past its end.
  ASSERT_EQ(blob.size(), stateBlobBytes);
  GlobalParameter store;
  auto isInteger = [](uint32_t id) { return parameterRow(id).scale.kind == ValueKind::integer; };
  // Finds a parameter by adding up the sizes of all rows before it, since the blob holds the
  // values in id order with no padding: 4 bytes for an integer, 8 for anything else. After two
  // doubles and one integer the next value starts at 20. That need not be a multiple of 8, so the
  // bytes are copied with memcpy instead of being read through a double pointer.
  auto rawOf = [&](uint32_t id) {
    size_t offset = 0;
    for (uint32_t i = 0; i < id; ++i) offset += isInteger(i) ? 4 : 8;
    if (isInteger(id)) {
      uint32_t v;
      std::memcpy(&v, blob.data() + offset, 4);
      store.value[id]->setFromInt(v);
    } else {
      double v;
      std::memcpy(&v, blob.data() + offset, 8);
      store.value[id]->setFromNormalized(v);
    }
    // Integers go into the store as they are and the others as normalized values, so it is the
    // store's own scale that turns a normalized value back into the raw one compared below.
    return store.value[id]->getDouble();
  };
  using namespace ParameterID;
  EXPECT_NEAR(rawOf(gain), 0.5, 1e-12); // -6.02 dB
  // Integer parameters are stored as a count from the bottom of their scale. Octave runs from -12,
  // so -3 is stored as 9; pitchA4Hz runs from 100, so 442 is stored as 342. In the same way
  // semitone -7 becomes 113 and a temperament of 19 becomes 18.
  EXPECT_EQ(rawOf(octave), 9.0);        // the panel's -3
  EXPECT_EQ(rawOf(pitchA4Hz), 342.0);   // 442 Hz
  EXPECT_EQ(rawOf(semitone), 113.0);
  EXPECT_EQ(rawOf(equalTemperament), 18.0);
  EXPECT_EQ(rawOf(oscGain), 0.0); // off
  EXPECT_NEAR(rawOf(gateReleaseSecond), 2.5, 1e-12);
  EXPECT_NEAR(rawOf(fdnLowpassCutoffSemi), -12.0, 1e-12);
  // The numbered cutoffs have consecutive ids, so the one called lowpassCutoffSemi7 in the source
  // is reached by adding 7 to the id of the first.
  EXPECT_NEAR(rawOf(lowpassCutoffSemi0 + 7), 3.0, 1e-12);
  EXPECT_NEAR(rawOf(gateAttackSecond), 0.01, 1e-12); // untouched: its default
}

// A number written with more digits than a host's text field holds is still that number.
TEST(PresetSource, ALongNumberIsReadWhole)
{
  Source longForm, shortForm;
  std::string error;
  // The number is 5 followed by 126 zeros and e-127, which is 5e126 times 1e-127, or 0.5, in 132
  // characters. If the text were cut before the exponent, the value would be 5e126, far above the
  // parameter's upper limit of 100.
  ASSERT_TRUE(Vantrel::Preset::parse("# d\noscDecay = 5" + std::string(126, '0') + "e-127\n",
                                     "long.txt", longForm, error))
    << error;
  ASSERT_TRUE(Vantrel::Preset::parse("# d\noscDecay = 0.5\n", "short.txt", shortForm, error))
    << error;
  ASSERT_EQ(longForm.settings.size(), 1u);
  // Exact equality is intended: both spellings must give the same double, so that the way a number
  // is written never changes a built preset.
  EXPECT_EQ(longForm.settings[0].normalized, shortForm.settings[0].normalized);
}

// Every spelling of a decimal number is that number; a sign, a point at either end and an
// exponent are all decimal.
TEST(PresetSource, EverySpellingOfADecimalNumberIsRead)
{
  // Each row pairs a plain number with other spellings of it. For instance -60e-1, -.6e1 and
  // -0.006e+3 all come to -6, and 600E-2 comes to 6. All of them lie inside gain's range, so a
  // failure here can only concern how the text is read.
  const std::pair<const char *, std::vector<const char *>> spellings[] = {
    {"-6", {"-6.", "-6.0", "-60e-1", "-.6e1", "-6E0", "-0.006e+3"}},
    {"6", {"+6", "6.", "06", "600E-2"}},
    {"0.5", {".5", "+.5", "5e-1"}},
  };
  for (const auto &[plain, others] : spellings) {
    Vantrel::Preset::Setting reference{}, other{};
    std::string error;
    ASSERT_TRUE(Vantrel::Preset::parseSetting("gain", plain, reference, error)) << error;
    for (const char *text : others) {
      SCOPED_TRACE(text);
      ASSERT_TRUE(Vantrel::Preset::parseSetting("gain", text, other, error)) << error;
      EXPECT_EQ(other.normalized, reference.normalized);
    }
  }
}

// An editor may start a UTF-8 file with a byte order mark: the first line is still the
// description, and the lines keep their numbers.
TEST(PresetSource, AByteOrderMarkAtTheStartIsSkipped)
{
  Source source;
  std::string error;
  ASSERT_TRUE(
    Vantrel::Preset::parse("\xEF\xBB\xBF# A bell.\ngain = -6\n", "bom.txt", source, error))
    << error;
  EXPECT_EQ(source.description, "A bell.");
  ASSERT_EQ(source.settings.size(), 1u);
  EXPECT_FALSE(
    Vantrel::Preset::parse("\xEF\xBB\xBFgain = -6\noctave = 99\n", "bom.txt", source, error));
  // Calling rfind with position 0 can match only at the very start, so comparing its result with 0
  // tests for a prefix.
  EXPECT_EQ(error.rfind("bom.txt:2: 'octave' = 99", 0), 0u) << error;
}

TEST(PresetSource, RefusesWhatABuildMustNotAccept)
{
  struct Case {
    // A std::string and not a C string, because one case has a zero byte inside. A C string would
    // end there, leaving a plain 0.5, which is accepted.
    std::string text;
    const char *message; // expected in the error, after "p.txt:<line>: "
    int line;
  };
  // The texts open with a description so that its absence cannot be the reason for the refusal,
  // except in the case that tests exactly that. A number too large for a double, such as 1e999,
  // still counts as a number and is refused for its range. The spelling -inf is a number as well:
  // gain takes it because its range starts there, while a parameter whose range starts at -120
  // refuses it.
  const Case cases[] = {
    {"# d\ngain = -6\nnoSuchThing = 1\n", "unknown parameter 'noSuchThing'", 3},
    {"# d\ngain -6\n", "expected 'identifier = value'", 2},
    {"# d\ngain = loud\n", "'loud' is not a number", 2},
    {"# d\ngain = 0.5dB\n", "'0.5dB' is not a number", 2},
    {"# d\ngain =\n", "is not a number", 2},
    {"# d\ngain = 61\n", "outside its range -inf .. 60", 2},
    // Wholly a decimal number, or -inf: no hexadecimal, no other spelling of infinity.
    {"# d\ngain = 0x10\n", "'0x10' is not a number", 2},
    {"# d\ngain = 0x1p3\n", "'0x1p3' is not a number", 2},
    {"# d\ngain = -0X1P-3\n", "'-0X1P-3' is not a number", 2},
    {"# d\ngain = nan\n", "'nan' is not a number", 2},
    {"# d\ngain = -nan\n", "'-nan' is not a number", 2},
    {"# d\ngain = inf\n", "'inf' is not a number", 2},
    {"# d\ngain = -infinity\n", "'-infinity' is not a number", 2},
    {"# d\ngain = -INF\n", "'-INF' is not a number", 2},
    {"# d\ngain = 1e\n", "'1e' is not a number", 2},
    {"# d\ngain = .\n", "'.' is not a number", 2},
    {"# d\ngain = -.e1\n", "'-.e1' is not a number", 2},
    {"# d\ngain = 1.5.2\n", "'1.5.2' is not a number", 2},
    {"# d\ngain = --6\n", "'--6' is not a number", 2},
    {"# d\ngain = 1e999\n", "outside its range -inf .. 60", 2},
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
    {"# d\noscDecay = 0.5" + std::string(1, '\0') + "garbage\n",
     "'0.5\\x00garbage' is not a number", 2},
    // A byte order mark only at the start.
    {"# d\n\xEF\xBB\xBFgain = -6\n", "unknown parameter '\xEF\xBB\xBFgain'", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Source source;
    std::string error;
    EXPECT_FALSE(Vantrel::Preset::parse(c.text, "p.txt", source, error));
    const std::string where = "p.txt:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(PresetSource, WhatTheSoundIsAndHowItMeasures)
{
  Source source;
  std::string error;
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
  // The pointer is dereferenced just below, so a missing entry must end the test here.
  ASSERT_TRUE(f);
  EXPECT_DOUBLE_EQ(f->t60Second, 2.41);
  EXPECT_DOUBLE_EQ(f->centroidHz, 5310);
  // Shares are written in percent and kept as fractions of 1, so 8.1 % becomes 0.081.
  EXPECT_DOUBLE_EQ(f->lowShare, 0.081);
  EXPECT_DOUBLE_EQ(f->highShare, 0.552);
  EXPECT_DOUBLE_EQ(f->loudnessLufs, -20.3);
  // The lookup is by exact note. Note 60 is the reference note and lies inside the range, but no
  // line states figures for it, so the result is null and not the nearest entry.
  EXPECT_EQ(info.figuresAt(60), nullptr);
  // The line the tools write reads back as the same figures.
  Source again;
  ASSERT_TRUE(Vantrel::Preset::parse("# d\n" + Vantrel::Preset::figuresLine(*f) + "\n", "c.txt",
                                     again, error))
    << error;
  // The index is a position in the list, not a note. The tolerance of half a hertz leaves room for
  // a centroid written in whole hertz.
  EXPECT_NEAR(again.info.figures.at(0).centroidHz, 5310, 0.5);
  EXPECT_NEAR(again.info.figures.at(0).highShare, 0.552, 1e-9);

  // The sound's lines do not change the preset.
  Source plain;
  ASSERT_TRUE(Vantrel::Preset::parse("# A test cymbal.\ngain = 0.5\n", "c.txt", plain, error));
  // The class, the range and the figures describe the sound only. If any of them reached the blob,
  // updating a measured figure would change the preset that is built.
  EXPECT_EQ(Vantrel::Preset::stateBlob(plain), Vantrel::Preset::stateBlob(source));
}

// A signature names a figure and its bounds; the unit may follow the number, and a bound's
// ">=" is no setting.
TEST(PresetSource, ReadsSignatures)
{
  Source source;
  std::string error;
  ASSERT_TRUE(Vantrel::Preset::parse("# d\n"
                                     "signature: stroke over wash >= 8 dB\n"
                                     "signature: T60 0.3 to 1 s\n"
                                     "signature: partial at 2.76x >= -15\n"
                                     "signature: high T60 <= 2.99 s\n"
                                     "gain = 0.5\n",
                                     "s.txt", source, error))
    << error;
  const auto &s = source.info.signatures;
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].figure, "stroke over wash");
  EXPECT_DOUBLE_EQ(s[0].least, 8.0);
  // A side without a bound holds a huge number instead of a flag, so the same comparison with
  // least and most works for one-sided and two-sided signatures.
  EXPECT_GE(s[0].most, 1e300); // no upper bound
  EXPECT_EQ(s[1].figure, "T60");
  EXPECT_DOUBLE_EQ(s[1].least, 0.3);
  EXPECT_DOUBLE_EQ(s[1].most, 1.0);
  double ratio = 0;
  // The figure's name itself carries a number here: the call returns the unit and writes the 2.76
  // through the pointer. The source line gave no unit after -15, which is allowed.
  EXPECT_STREQ(Vantrel::Preset::signatureUnit(s[2].figure, &ratio), "dB");
  EXPECT_DOUBLE_EQ(ratio, 2.76);
  EXPECT_DOUBLE_EQ(s[2].least, -15.0);
  EXPECT_DOUBLE_EQ(s[3].most, 2.99);
  // Only the gain line counts. Splitting a signature line at the equals sign inside its ">=" would
  // have made a setting of it, or an error.
  EXPECT_EQ(source.settings.size(), 1u);
  // The text a report shows reads back as the same signature.
  for (const auto &signature : s) {
    Source again;
    ASSERT_TRUE(Vantrel::Preset::parse(
      "# d\nsignature: " + Vantrel::Preset::signatureText(signature) + "\n", "s.txt", again, error))
      << error;
    EXPECT_EQ(again.info.signatures.at(0).figure, signature.figure);
    EXPECT_DOUBLE_EQ(again.info.signatures.at(0).least, signature.least);
    EXPECT_DOUBLE_EQ(again.info.signatures.at(0).most, signature.most);
  }
}

TEST(PresetSource, RefusesMalformedSoundLines)
{
  // A valid set of figures, so that a case using it fails only for what is put around it: a bad
  // note, trailing text or a repeated line.
  const std::string figures =
    "T60 2 s, centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness -20 LUFS";
  struct Case {
    std::string line;
    const char *message;
  };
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
    {"reference note: 0x3c", "is not a note number"},
    {"range: 0x24-84", "is not 'LOW-HIGH'"},
    {"at 0x3c: " + figures, "does not name a note number"},
    {"at 60: T60 0x2 s, centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness -20 LUFS",
     "figures are not in the form"},
    {"at 60: T60 2 s, centroid 5000 Hz, below 500 Hz 8 %, 3-15 kHz 50 %, loudness -inf LUFS",
     "figures are not in the form"},
    {"at 60: " + figures + "\nat 60: " + figures, "the figures at 60 are already stated"},
    {"colour: blue", "expected 'identifier = value'"},
    {"signature: loudness >= 3", "'loudness' is no figure a signature can name"},
    {"signature: T60 >= long", "the bound of 'T60' is not a number"},
    {"signature: T60 >= 4 dB", "the bound of 'T60' is not a number"},
    {"signature: T60 4 to 1 s", "are not 'X to Y' with X <= Y"},
    {"signature: T60", "is not 'FIGURE >= X'"},
    {"signature: partial at 0.5x >= -10", "is no figure a signature can name"},
    {"signature: T60 >= 1\nsignature: T60 <= 9", "the signature 'T60' is already stated"},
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

// What a message quotes from a file is one line of plain characters: control characters and
// bytes that are not UTF-8 as \xNN, UTF-8 text as it is, and a long run cut short.
TEST(PresetSource, MessagesQuoteTheFilesBytesAsPlainText)
{
  struct Case {
    std::string line;
    std::string quoted; // as the message shows it
  };
  // The length is given because the literal contains zero bytes and would otherwise end at the
  // first one. Each \xE0 opens a three-byte UTF-8 sequence but is followed by another \xE0, so
  // none of the 2000 is valid text and each needs its own escape.
  const std::string binary = std::string("VST3\x01\0\0\0", 8) + std::string(2000, '\xE0');
  // Literals such as the one ending in \xFE are split before the next character because a hex
  // escape takes in every hex digit that follows, and the 1 would become part of the byte. The
  // last expected quote has no closing mark, since the name is cut short somewhere after the part
  // shown.
  const Case cases[] = {
    {"gain = 1\x7F", "'1\\x7F' is not a number"},
    {"gain = 1\r2", "'1\\x0D2' is not a number"},
    {"gain = \xFF\xFE"
     "1",
     "'\\xFF\\xFE1' is not a number"},
    {"gain = \xC0\xAF", "'\\xC0\\xAF' is not a number"},          // an overlong '/'
    {"gain = \xED\xA0\x80", "'\\xED\\xA0\\x80' is not a number"}, // a surrogate
    {"gain = \xE2\x82", "'\\xE2\\x82' is not a number"},          // cut short
    {"gain = \xC3\xA9t\xC3\xA9", "'\xC3\xA9t\xC3\xA9' is not a number"},
    {"gain = \xF0\x9F\x94\x94", "'\xF0\x9F\x94\x94' is not a number"},
    {"class: \xFF"
     "bell",
     "class '\\xFFbell' is none of"},
    {"reference note: \x01", "reference note '\\x01' is not"},
    {binary + " = 1", "unknown parameter 'VST3\\x01\\x00\\x00\\x00\\xE0\\xE0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.quoted);
    Source source;
    std::string error;
    EXPECT_FALSE(Vantrel::Preset::parse("# d\n" + c.line + "\n", "p.txt", source, error));
    EXPECT_NE(error.find(c.quoted), std::string::npos) << error;
    // The cast matters where char is signed: bytes of valid UTF-8 text are 0x80 and above, would
    // compare as negative, and would be taken for control characters.
    for (const char b : error)
      EXPECT_FALSE(static_cast<unsigned char>(b) < 0x20 || b == 0x7f) << error;
    EXPECT_LT(error.size(), 200u) << error;
  }
}

// What the sound check writes into a source must read back: figures the reader refuses give no
// line but the reason.
TEST(PresetSource, OnlyFiguresTheReaderTakesGiveALine)
{
  using Vantrel::Preset::StatedFigures;
  const double inf = std::numeric_limits<double>::infinity();
  // In order: note, T60 in seconds, centroid in hertz, low share, high share and loudness. Each
  // case below changes one of them; a low share of 0.7, for example, makes the two shares add up
  // to 1.252, more than the whole.
  const StatedFigures fine{60, 2.41, 5310, 0.081, 0.552, -20.3};
  struct Case {
    StatedFigures figures;
    const char *why;
  };
  auto with = [&](auto change) {
    StatedFigures f = fine;
    change(f);
    return f;
  };
  const Case cases[] = {
    {with([](StatedFigures &f) { f.t60Second = 0; }), "T60 and centroid must be above 0"},
    {with([](StatedFigures &f) { f.centroidHz = 0.3; }), "T60 and centroid must be above 0"},
    {with([&](StatedFigures &f) { f.loudnessLufs = -inf; }), "not a finite number"},
    {with([](StatedFigures &f) { f.loudnessLufs = 45.2; }), "above 0 LUFS"},
    {with([](StatedFigures &f) { f.t60Second = std::nan(""); }), "not a finite number"},
    {with([](StatedFigures &f) { f.lowShare = 0.7; }), "band shares"},
    {with([](StatedFigures &f) { f.centroidHz = 1e300; }), ""}, // reads back: no refusal
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Vantrel::Preset::figuresLine(c.figures));
    std::string line, error;
    const bool made = Vantrel::Preset::readableFiguresLine(c.figures, line, error);
    Source source;
    std::string readError;
    const bool read = Vantrel::Preset::parse("# d\n" + line + "\n", "c.txt", source, readError);
    // The writer must agree with the reader on every case. This also needs the refused text to be
    // left in the line: a source with only a description and an empty line parses, so an empty
    // result would count as readable.
    EXPECT_EQ(made, read) << readError;
    if (*c.why) {
      EXPECT_FALSE(made);
      EXPECT_EQ(error.rfind("the figures at 60 (T60 ", 0), 0u) << error;
      EXPECT_NE(error.find(c.why), std::string::npos) << error;
    } else {
      EXPECT_TRUE(made) << error;
    }
  }
  std::string line, error;
  ASSERT_TRUE(Vantrel::Preset::readableFiguresLine(fine, line, error)) << error;
  EXPECT_EQ(line, Vantrel::Preset::figuresLine(fine));
}

// The build runs the compiler; a refused source must fail it and change no file.
TEST(PresetCompiler, ABadSourceFailsTheBuildStepAndLeavesTheEarlierFile)
{
  const std::string dir = VANTREL_SCRATCH_DIR;
  std::system(("mkdir -p '" + dir + "'").c_str());
  const std::string source = dir + "/Bad.txt", output = dir + "/Bad.vstpreset";
  // The earlier output has known contents, so the check after the failed run notices both an
  // overwritten and a deleted file. Each temporary stream closes at the end of its statement,
  // which puts the text on disk before the compiler starts.
  std::ofstream(output) << "stale";
  std::ofstream(source) << "# bad\nfdnFeedback = 2\n";
  // The single quotes keep a path with spaces in one piece. Standard error goes to a file because
  // std::system returns only a status, and the message has to be checked as well.
  const std::string command = std::string("'") + VANTREL_PRESET_COMPILER + "' '" + source + "' '"
    + output + "' Test 2>'" + dir + "/error.txt'";
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream errorText(dir + "/error.txt");
  std::string line;
  std::getline(errorText, line);
  EXPECT_NE(line.find("Bad.txt:2: 'fdnFeedback' = 2 is outside its range"), std::string::npos)
    << line;
  std::ifstream stale(output);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stale), {}), "stale");

  // The same command now runs on a corrected source, which shows that the refusal came from the
  // value and that an accepted source does replace the old file.
  std::ofstream(source) << "# good\nfdnFeedback = 0.5\n";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream built(output, std::ios::binary);
  // Zeroed first, so that a missing or short file leaves bytes that cannot match the expected
  // header.
  char header[4] = {};
  built.read(header, 4);
  EXPECT_EQ(std::string(header, 4), "VST3");
}

} // namespace
