// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/value/value.hpp"
#include "common/text/utf.hpp"
#include "source/parameter.hpp"
#include "source/parametertext.hpp"
#include "source/stateblob.hpp"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Synth;

namespace {
// Serialises a store through the values' own getState, in list order and little-endian, and
// returns the bytes as a copy because the stream's buffer goes away with the stream. It checks
// with EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> writeBlob(GlobalParameter &store)
{
  MemoryStream stream;
  IBStreamer s(&stream, kLittleEndian);
  for (auto &v : store.value) EXPECT_EQ(v->getState(s), kResultOk);
  std::vector<uint8_t> bytes(size_t(stream.getSize()));
  std::memcpy(bytes.data(), stream.getData(), bytes.size());
  return bytes;
}

// Puts four little-endian bytes together by shifting, so the result depends neither on the
// machine's byte order nor on alignment. The bytes 54 01 00 00 in hex give 0x154, which is 340.
// The caller must leave four bytes from `at` on; there is no range check.
uint32_t u32At(const std::vector<uint8_t> &b, size_t at)
{
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16
    | uint32_t(b[at + 3]) << 24;
}

// Reads an eight-byte little-endian double, with the same need for enough bytes after `at`.
double f64At(const std::vector<uint8_t> &b, size_t at)
{
  uint64_t bits = 0;
  // Starts at the highest byte, so each shift by 8 makes room for the next lower one; the byte at
  // `at` ends up lowest.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[at + size_t(i)];
  double d;
  // The bit pattern is copied and not cast through a pointer, which would break the aliasing
  // rules.
  std::memcpy(&d, &bits, 8);
  return d;
}
} // namespace

TEST(GlobalParameter, ListOrderIdsAndFlags)
{
  GlobalParameter store;
  ASSERT_EQ(store.value.size(), parameterCount);
  // An ID is also the index into the store. The other tests index `store.value` by ID and rely on
  // this.
  for (size_t i = 0; i < store.value.size(); ++i) ASSERT_EQ(store.value[i]->getId(), i);

  struct Named {
    uint32_t id;
    const char *name;
  };
  // For several arrays both the first and last element are named, which pins their lengths: 42 to
  // 105 is 64 cutoffs, and 308 to 435 is 128 wave bars. An insertion before any of these IDs would
  // shift it and fail here.
  const Named named[] = {
    {0, "bypass"},
    {1, "gain"},
    {11, "resetAtNoteOn"},
    {41, "fdnRandomizeRatio"},
    {42, "lowpassCutoffSemi0"},
    {105, "lowpassCutoffSemi63"},
    {113, "fdnLowpassQ7"},
    {170, "fdnHighpassCutoffSemi0"},
    {297, "fdnHighpassQ63"},
    {298, "fdnLowpassCutoffSemi"},
    {307, "fdnHighpassKeyFollow"},
    {308, "modEnvelopeWavetable0"},
    {435, "modEnvelopeWavetable127"},
    {436, "modEnvelopeInterpolation"},
    {448, "tremoloModulationSmoothingHz"},
  };
  for (const auto &n : named) EXPECT_EQ(parameterIdentifier(n.id), n.name) << n.id;

  // The host parameters carry the table's names, unit, steps and flags.
  auto text = [](const Vst::TChar *s) {
    // The SDK's strings are zero-terminated 16-bit units, so they are collected up to the zero and
    // turned into UTF-8 to compare with the table's text.
    std::u16string wide;
    for (int i = 0; s[i]; ++i) wide.push_back(char16_t(s[i]));
    return Utf::toUtf8(wide);
  };
  Vst::ParameterContainer container;
  // Values are added in list order, so the container index used below equals the parameter ID.
  for (auto &v : store.value) ASSERT_EQ(v->addParameter(container), kResultOk);
  ASSERT_EQ(container.getParameterCount(), int32(parameterCount));
  for (int32 i = 0; i < int32(parameterCount); ++i) {
    const auto id = uint32_t(i);
    const auto &info = container.getParameterByIndex(i)->getInfo();
    const bool isList = parameterRow(id).choices.count > 0;
    // The flags are sums of the SDK's bits: 65537 is kIsBypass (65536) plus kCanAutomate (1), and
    // 9 is kIsList (8) plus kCanAutomate. A row counts as a list when it has choice names.
    EXPECT_EQ(info.flags, i == 0 ? 65537 : isList ? 9 : 1) << i;
    EXPECT_EQ(text(info.title), parameterTitle(id));
    EXPECT_EQ(text(info.shortTitle), parameterShortTitle(id));
    EXPECT_EQ(text(info.units), parameterRow(id).panel.unit);
    EXPECT_EQ(info.stepCount, parameterStepCount(id));
    EXPECT_EQ(info.unitId, Vst::kRootUnitId);
  }
}

// Both faces name a parameter by its panel section and caption, each name its own: the
// network's two filters by their grid column, an array's elements by their index, the two
// parameters without a control by names of their own; never by a code identifier.
TEST(ParameterNames, EveryNameIsThePanelsAndNoTwoAreAlike)
{
  using namespace ParameterID;
  struct Case {
    uint32_t id;
    const char *title;
    const char *portName;
  };
  // The two names differ only by the unit in brackets, so a parameter without a unit has the same
  // text in both columns.
  const Case cases[] = {
    {bypass, "Bypass", "Bypass"},
    {gain, "Gain: Output [dB]", "Gain: Output"},
    {pitchA4Hz, "Tuning: A4 [Hz]", "Tuning: A4"},
    {pitchBend, "Pitch Bend", "Pitch Bend"},
    {fdnEnable, "FDN", "FDN"},
    {lowpassCutoffSemi0 + 63, "FDN Filter: LP Cut Offset 63 [st.]", "FDN Filter: LP Cut Offset 63"},
    {fdnLowpassCutoffSemi, "FDN: Lowpass Cutoff [st.]", "FDN: Lowpass Cutoff"},
    {fdnHighpassKeyFollow, "FDN: Highpass Key Follow", "FDN: Highpass Key Follow"},
    {modEnvelopeWavetable0 + 5, "Envelope: Envelope Wave 5", "Envelope: Envelope Wave 5"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(parameterTitle(c.id), c.title);
    EXPECT_EQ(parameterPortName(c.id), c.portName);
  }
  // One past the last ID gives an empty title rather than reading beyond the table.
  EXPECT_EQ(parameterTitle(parameterCount), "");

  std::vector<std::string> titles, portNames;
  for (uint32_t id = 0; id < parameterCount; ++id) {
    const ParameterRow &row = parameterRow(id);
    const std::string title = parameterTitle(id);
    const std::string port = parameterPortName(id);
    // The title is the port name and the caption's unit; the short title ends both.
    EXPECT_EQ(title.rfind(port, 0), 0u) << title;
    // The short title only has to occur somewhere in the port name, since an element's index or a
    // section may stand around it.
    EXPECT_NE(port.find(parameterShortTitle(id)), std::string::npos) << title;
    if (row.panel.section) {
      // Searching backwards from position 0 can match only at position 0, so this is a "starts
      // with" test. Rows without a section skip it.
      EXPECT_EQ(title.rfind(row.panel.section, 0), 0u) << title;
    }
    // Compares this port name with every identifier, not just its own, looking for one that closes
    // a parenthesis.
    for (uint32_t other = 0; other < parameterCount; ++other)
      ASSERT_EQ(port.find(parameterIdentifier(other) + ")"), std::string::npos) << port;
    EXPECT_NE(title, parameterIdentifier(id));
    titles.push_back(title);
    portNames.push_back(port);
  }
  // Sorting brings equal names next to each other, so adjacent_find reaches the end only when all
  // names differ. Titles and port names are checked separately, because two titles could differ by
  // their unit alone.
  for (auto *names : {&titles, &portNames}) {
    std::sort(names->begin(), names->end());
    EXPECT_EQ(std::adjacent_find(names->begin(), names->end()), names->end());
  }
}

// A value as text and back through the table, the way both faces convert: every value's text
// reads back to a value with the same text, and a whole number to the same number.
TEST(ParameterText, TextReadsBackToTheSameTextForEveryParameter)
{
  for (uint32_t id = 0; id < parameterCount; ++id) {
    // Steps of 1/64 are exact in binary, so the 65 positions, both ends included, carry no
    // rounding of their own.
    for (int k = 0; k <= 64; ++k) {
      const double normalized = k / 64.0;
      const std::string text = parameterText(id, normalized);
      double back = -1;
      ASSERT_TRUE(normalizedFromText(id, text, back)) << id << " " << text;
      EXPECT_EQ(parameterText(id, back), text) << id << " at " << normalized;
      // Whole numbers are compared as raw values, because most positions fall between two steps:
      // with octave's top of 16, 1/64 stands for 0.25, and its text can only lead back to a whole
      // step. The "-inf" text is left out of the numeric check, since the difference of two
      // infinities is NaN.
      if (parameterStepCount(id) > 0) {
        EXPECT_EQ(toRaw(parameterRow(id).scale, back), toRaw(parameterRow(id).scale, normalized));
      } else if (text != "-inf") {
        // Within half of the last decimal shown.
        EXPECT_NEAR(panelFromNormalized(id, back), panelFromNormalized(id, normalized),
                    0.5e-5 * (1 + 1e-9))
          << id << " " << text;
      }
    }
  }
  // Out of the list, nothing to read.
  double value = 0.25;
  // A failed read must leave the output alone; `value` still holds its 0.25 two lines down.
  EXPECT_FALSE(normalizedFromText(parameterCount, "1", value));
  EXPECT_EQ(parameterText(parameterCount, 0.5), "");
  EXPECT_EQ(value, 0.25);
  // Input outside 0..1 and NaN are limited as the store limits them.
  EXPECT_EQ(parameterText(ParameterID::octave, 7.0), "4");
  // NaN is taken as 0, and the bottom of the gain scale is silence, shown as "-inf".
  EXPECT_EQ(parameterText(ParameterID::gain, std::nan("")), "-inf");
}

TEST(GlobalParameter, FreshStoreDefaults)
{
  GlobalParameter store;
  using namespace ParameterID;
  // The defaults as raw values, in the units the scales produce and not as the panel shows them:
  // gain is the factor 1.0 here and 0 dB on the panel. A tolerance of 0 asks for the exact double.
  struct Raw {
    uint32_t id;
    double raw;
    double tolerance;
  };
  const Raw raws[] = {
    {gain, 1.0, 1e-12},
    {gateAttackSecond, 0.01, 1e-15},
    {commonSmoothingTimeSecond, 0.02, 1e-15},
    {fdnFeedback, 1.0, 0},
    {oscDensityHz, 7000, 1e-8},
    {fdnHighpassCutoffSemi, -12, 1e-12},
    {tremoloDelayTime, 0.001, 1e-15},
    {modEnvelopeTime, 1.0, 1e-12},
    {fdnLowpassQ, 0.7071067811865476, 0},
    {oscLowpassQ, 0.7071067811865476, 1e-12},
    {fdnInterpLowpassSecond, 0.005, 1e-15},
    {tremoloModulationSmoothingHz, 10, 1e-12},
  };
  for (const auto &r : raws)
    EXPECT_NEAR(store.value[r.id]->getDouble(), r.raw, r.tolerance) << r.id;
  EXPECT_EQ(store.value[fdnFeedback]->getDouble(), 1.0);

  // Raw integers before the display offset is added: octave 12 is shown as 0 (offset -12),
  // equalTemperament 11 as 12 (offset 1) and pitchA4Hz 340 as 440 (offset 100).
  const uint32_t ints[][2] = {{octave, 12},
                              {semitone, 120},
                              {milli, 1000},
                              {equalTemperament, 11},
                              {pitchA4Hz, 340},
                              {fdnEnable, 1},
                              {modEnvelopeInterpolation, 2},
                              {resetAtNoteOn, 0}};
  for (const auto &i : ints) EXPECT_EQ(store.value[i[0]]->getInt(), i[1]) << i[0];

  // Relies on the per-element filter arrays filling IDs 42 to 297 without a gap, right up to
  // fdnLowpassCutoffSemi at 298. A parameter inserted in between would have to default to 0.5 as
  // well.
  for (uint32_t id = lowpassCutoffSemi0; id < fdnLowpassCutoffSemi; ++id)
    EXPECT_EQ(store.getDefaultNormalized(int32_t(id)), 0.5) << id;
  // The default wave is a falling ramp from 1.0 to 1 - 127/128 = 0.0078125. It does not reach 0.
  for (uint32_t k = 0; k < nWavetable; ++k)
    EXPECT_EQ(store.getDefaultNormalized(int32_t(modEnvelopeWavetable0 + k)), 1.0 - k / 128.0);
  // The lookup takes a signed ID, so both sides need a bound: one past the end and -1 each give
  // 0.0.
  EXPECT_EQ(store.getDefaultNormalized(int32_t(parameterCount)), 0.0);
  EXPECT_EQ(store.getDefaultNormalized(-1), 0.0);
  EXPECT_EQ(store.getDefaultNormalized(308), 1.0);

  // Zero ends of the minToZero scales, and the non-zero floors of the others.
  store.value[oscGain]->setFromNormalized(0);
  store.value[impulseGain]->setFromNormalized(0);
  store.value[fdnFeedback]->setFromNormalized(0);
  store.value[gateAttackSecond]->setFromNormalized(0);
  EXPECT_EQ(store.value[oscGain]->getDouble(), 0.0);
  EXPECT_EQ(store.value[impulseGain]->getDouble(), 0.0);
  EXPECT_EQ(store.value[fdnFeedback]->getDouble(), 0.0);
  EXPECT_EQ(store.value[gateAttackSecond]->getDouble(), 0.0);
  // These scales stop at 0.0001 instead of dropping to 0 at their lower end.
  for (uint32_t id : {gateReleaseSecond, oscAttack, oscDecay, oscNoiseDecay, modEnvelopeTime}) {
    store.value[id]->setFromNormalized(0);
    EXPECT_NEAR(store.value[id]->getDouble(), 0.0001, 1e-18) << id;
  }
  store.value[fdnSeed]->setFromNormalized(1.0);
  EXPECT_EQ(store.value[fdnSeed]->getInt(), 8388608u);
}

// Pins the saved format byte for byte. Integers take 4 bytes as raw counts and the others 8 bytes
// as normalized doubles, packed without padding: ID 0 fills bytes 0 to 3, IDs 1 to 3 are doubles
// from 4, so ID 4 starts at 4 + 3 * 8 = 28. Moving, inserting or retyping a value would make saved
// states read wrongly.
TEST(GlobalParameter, StateBlobLayout)
{
  GlobalParameter store;
  const auto blob = writeBlob(store);
  ASSERT_EQ(blob.size(), stateBlobBytes);

  struct Entry {
    uint32_t id;
    size_t offset;
    bool isInt;
    double value;
  };
  // Most entries stand where the type changes between integer and double, so a wrong size in the
  // run before one shifts its offset. The values are the defaults of a fresh store.
  const Entry entries[] = {
    {0, 0, true, 0},
    {1, 4, false, 0.5},
    {4, 28, true, 12},
    {8, 44, true, 340},
    {9, 48, false, 0.5},
    {11, 64, true, 0},
    {12, 68, false, 0},
    {14, 84, true, 0},
    {15, 88, false, 1},
    {30, 208, true, 1},
    {31, 212, false, 0},
    {40, 284, true, 0},
    {41, 288, false, 0.2},
    {301, 2368, false, 0.5},
    {302, 2376, true, 1},
    {303, 2380, false, 0.3375},
    {307, 2412, true, 1},
    {308, 2416, false, 1},
    {435, 3432, false, 0.0078125},
    {436, 3440, true, 2},
    {437, 3444, false, 2.0 / 3.0},
    {448, 3532, false, 0.75},
  };
  GlobalParameter reference;
  for (const auto &e : entries) {
    if (e.isInt) {
      EXPECT_EQ(u32At(blob, e.offset), uint32_t(e.value)) << "ID " << e.id;
    } else {
      // The 0 in the rows of IDs 12 and 31 is not their default. Their expected value comes from a
      // second fresh store, and the two lines after the loop check the same offsets, 68 and 212,
      // against fixed numbers.
      const double expected =
        e.id == 12 || e.id == 31 ? reference.value[e.id]->getNormalized() : e.value;
      EXPECT_NEAR(f64At(blob, e.offset), expected, 1e-12) << "ID " << e.id;
    }
  }
  EXPECT_NEAR(f64At(blob, 68), 0.5376287495, 1e-10);
  EXPECT_NEAR(f64At(blob, 212), 1.0 / 3.0, 1e-12);
}

TEST(GlobalParameter, StateRoundTripThroughSecondStore)
{
  GlobalParameter a;
  using namespace ParameterID;
  // Changes a mix of integers and doubles away from their defaults, so a store that ignored the
  // stream would not pass.
  a.value[gain]->setFromNormalized(0.123);
  a.value[fdnSeed]->setFromInt(4242);
  a.value[slideType]->setFromInt(2);
  a.value[modEnvelopeWavetable0 + 5]->setFromNormalized(0.3);
  a.value[fdnFeedback]->setFromNormalized(0.77);
  const auto blob = writeBlob(a);

  MemoryStream stream;
  int32 n = 0;
  stream.write(const_cast<uint8_t *>(blob.data()), int32(blob.size()), &n);
  // Writing leaves the position at the end, so the stream must be rewound before the values read
  // from it.
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  IBStreamer s(&stream, kLittleEndian);
  GlobalParameter b;
  // The bytes carry no IDs. Each value takes its own 4 or 8 bytes in turn, so reading must follow
  // the same order as writing.
  for (auto &v : b.value) ASSERT_EQ(v->setState(s), kResultOk);
  for (size_t i = 0; i < a.value.size(); ++i) {
    EXPECT_EQ(a.value[i]->getInt(), b.value[i]->getInt()) << i;
    EXPECT_NEAR(a.value[i]->getNormalized(), b.value[i]->getNormalized(), 1e-12) << i;
  }
  // Stricter than the comparison above: saving the loaded store must give identical bytes, without
  // the 1e-12 of slack.
  EXPECT_EQ(writeBlob(b), blob);
}

// The values' own state functions (through the SDK's streamer) and the blob functions without
// the SDK write the same bytes for any store, and read any bytes into the same values: the
// store's own bytes, and bytes from anywhere with NaNs, infinities and counts past every max.
TEST(GlobalParameter, StreamerAndBlobFunctionsShareEveryByte)
{
  auto blobOf = [](const GlobalParameter &store) {
    StateBlob::Bytes bytes;
    StateBlob::write(store, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  // Loads the same bytes into two stores, one through the streamer and one through
  // StateBlob::read, and compares them. A failing ASSERT leaves only this lambda; the rounds in
  // the caller go on.
  auto readBothWays = [&](const std::vector<uint8_t> &bytes) {
    MemoryStream stream;
    int32 n = 0;
    stream.write(const_cast<uint8_t *>(bytes.data()), int32(bytes.size()), &n);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    IBStreamer s(&stream, kLittleEndian);
    GlobalParameter streamed, blob;
    for (auto &v : streamed.value) ASSERT_EQ(v->setState(s), kResultOk);
    ASSERT_TRUE(StateBlob::read(bytes.data(), bytes.size(), blob));
    for (uint32_t id = 0; id < parameterCount; ++id) {
      // NaN is unequal to itself, so this also fails if a NaN from the bytes got into both stores.
      ASSERT_EQ(streamed.value[id]->getDouble(), blob.value[id]->getDouble()) << id;
      const double normalized = blob.value[id]->getNormalized();
      ASSERT_TRUE(normalized >= 0.0 && normalized <= 1.0) << id;
    }
    // The writers are crossed: each store is written by the path that did not read it. Comparing
    // bytes also tells -0.0 from 0.0, which the comparison of doubles above cannot.
    EXPECT_EQ(writeBlob(blob), blobOf(streamed));
  };

  // A fixed seed gives the same sequence in each run, so a failing round can be repeated.
  std::mt19937 random(32);
  // The range reaches past both 0 and 1, so the setters have to limit some of the inputs.
  std::uniform_real_distribution<double> unit(-0.2, 1.2);
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             -0.0,
                             1.0 + 1e-15};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    GlobalParameter store;
    for (auto &v : store.value) {
      // About a third of the values get a random 32-bit count whatever their kind, mostly far
      // above an integer's maximum.
      if (random() % 3 == 0) v->setFromInt(uint32_t(random()));
      else v->setFromNormalized(unit(random));
    }
    const auto bytes = writeBlob(store);
    ASSERT_EQ(bytes, blobOf(store));
    readBothWays(bytes);

    std::vector<uint8_t> noise(stateBlobBytes);
    for (auto &b : noise) b = uint8_t(random());
    for (uint32_t id = 0; id < parameterCount; ++id) {
      // Special patterns are laid exactly over one entry, since random bytes alone would seldom
      // form an infinity or hit a count's largest value. The entry's kind decides how many bytes
      // may be overwritten: 4 for an integer, 8 for a double.
      uint8_t *at = noise.data() + stateBlobOffset(id);
      if (stateEntryOf(id) == StateCodec::Entry::integer) {
        if (random() % 4 == 0) std::memset(at, 0xff, 4);
      } else if (random() % 2 == 0) {
        std::memcpy(at, &specials[random() % std::size(specials)], 8);
      }
    }
    readBothWays(noise);
  }
}

TEST(ParameterTable, EveryIdFindsItsRowWithOffsetsChoicesAndMidiRoles)
{
  // An array has one row for all its elements, so a lookup is right when the ID lies from row.id
  // up to, but not including, row.id + row.count.
  for (uint32_t id = 0; id < ParameterID::ID_ENUM_LENGTH; ++id) {
    const ParameterRow &row = parameterRow(id);
    ASSERT_LE(row.id, id);
    ASSERT_LT(id, row.id + row.count);
  }
  EXPECT_EQ(parameterRow(ParameterID::fdnLowpassQ0 + 63).id, uint32_t(ParameterID::fdnLowpassQ0));
  EXPECT_EQ(parameterRow(ParameterID::fdnLowpassCutoffSemi).count, 1u);

  struct Case {
    uint32_t id;
    int32_t offset;
  } cases[] = {{ParameterID::octave, -12},    {ParameterID::semitone, -120},
               {ParameterID::milli, -1000},   {ParameterID::equalTemperament, 1},
               {ParameterID::pitchA4Hz, 100}, {ParameterID::fdnSeed, 0},
               {ParameterID::gain, 0}};
  for (const auto &c : cases) EXPECT_EQ(displayOffset(c.id), c.offset) << c.id;

  auto names = [](uint32_t id) {
    const ChoiceNames &list = parameterRow(id).choices;
    return std::vector<std::string>(list.names, list.names + list.count);
  };
  EXPECT_EQ(names(ParameterID::slideType),
            (std::vector<std::string>{"Sustain", "Always", "Reset to 0"}));
  EXPECT_EQ(names(ParameterID::modEnvelopeInterpolation),
            (std::vector<std::string>{"Step", "Linear", "PCHIP"}));
  // A parameter without choices has a count of 0, which gives an empty list here.
  EXPECT_TRUE(names(ParameterID::fdnSeed).empty());

  EXPECT_EQ(GlobalParameter::midiVolumeId, uint32_t(ParameterID::gain));
  EXPECT_EQ(GlobalParameter::midiPitchBendId, uint32_t(ParameterID::pitchBend));
}

// The number the panel shows and the normalized value it stands for, both ways.
TEST(PanelValue, ConvertsBothWaysAsThePanelShowsIt)
{
  using namespace ParameterID;
  // Stands for silence: the dB scales that end in zero show minus infinity at normalized 0.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    uint32_t id;
    double normalized;
    double shown;
  } cases[] = {
    {gain, 0.5, 0.0},
    {gain, 0.75, 30.0},
    {gain, 1.0, 60.0},
    {gain, 0.0, -inf},
    {impulseGain, 1.0, 0.0},
    {oscGain, 0.5, -50.0},
    {octave, 0.75, 0.0},
    {octave, 0.0, -12.0},
    {octave, 1.0, 4.0},
    {semitone, 120.0 / 168, 0.0},
    {semitone, 0.0, -120.0},
    {milli, 0.5, 0.0},
    {milli, 1.0, 1000.0},
    {equalTemperament, 11.0 / 119, 12.0},
    {equalTemperament, 0.0, 1.0},
    {pitchA4Hz, 340.0 / 900, 440.0},
    {pitchA4Hz, 0.0, 100.0},
    {pitchA4Hz, 1.0, 1000.0},
    {fdnSeed, 1.0, 8388608.0},
    {slideType, 0.5, 1.0},
    {gateAttackSecond, 1.0 / 3, 0.01},
    {gateAttackSecond, 0.0, 0.0},
    {gateReleaseSecond, 0.0, 0.0001},
    {fdnFeedback, 0.2, 0.9},
    {fdnFeedback, 1.0, 1.0},
    {oscLowpassCutoffSemi, 1.0, 200.0},
    {fdnHighpassCutoffSemi, 0.3375, -12.0},
    {tremoloDelayTime, 0.5, 0.001},
    {lowpassCutoffSemi0 + 5, 0.75, 60.0},
    {modEnvelopeWavetable0 + 9, 0.25, 0.25},
  };
  // Each case is checked both ways. Gain runs from -60 to 60 dB, so 0.75 gives 0.75 * 120 - 60 =
  // 30; octave has 16 steps, so 0.75 is raw 12, and the offset of -12 makes it 0.
  for (const auto &c : cases) {
    SCOPED_TRACE(parameterIdentifier(c.id) + " at " + std::to_string(c.normalized));
    const double shown = panelFromNormalized(c.id, c.normalized);
    // Infinity needs an exact comparison, because subtracting it from itself gives NaN. For finite
    // numbers the tolerance grows with the size of the value, as rounding error does.
    if (std::isinf(c.shown)) EXPECT_EQ(shown, c.shown);
    else EXPECT_NEAR(shown, c.shown, 1e-12 * std::max(1.0, std::fabs(c.shown)));
    EXPECT_NEAR(normalizedFromPanel(c.id, c.shown), c.normalized, 1e-12);
  }

  // Out of range on either side: limited, integers to the nearest whole value; NaN is 0.
  const struct {
    uint32_t id;
    double shown;
    double normalized;
  } limited[] = {
    {gain, 100.0, 1.0},
    {gain, -70.0, 0.0},
    {octave, -20.0, 0.0},
    {octave, 99.0, 1.0},
    {octave, 1.4, 13.0 / 16},
    {octave, 1.6, 14.0 / 16},
    {pitchA4Hz, 441.5, 342.0 / 900},
    {fdnFeedback, 2.0, 1.0},
    {oscDecay, 1e9, 1.0},
    {gain, std::nan(""), 0.0},
    {octave, std::nan(""), 0.0},
    {fdnFeedback, std::nan(""), 0.0},
  };
  for (const auto &c : limited) {
    SCOPED_TRACE(parameterIdentifier(c.id) + " shown as " + std::to_string(c.shown));
    EXPECT_NEAR(normalizedFromPanel(c.id, c.shown), c.normalized, 1e-12);
  }
  // The other direction limits its input too: 7.0 counts as 1, -1.0 as 0 and NaN as 0.
  EXPECT_EQ(panelFromNormalized(octave, 7.0), 4.0);
  EXPECT_EQ(panelFromNormalized(octave, -1.0), -12.0);
  EXPECT_EQ(panelFromNormalized(gain, std::nan("")), -inf);
}

// Every parameter over its whole range: normalized -> shown -> normalized comes back, and an
// integer's every whole value exactly.
TEST(PanelValue, EveryParameterRoundTrips)
{
  GlobalParameter store;
  for (uint32_t id = 0; id < parameterCount; ++id) {
    SCOPED_TRACE(parameterIdentifier(id));
    // The table's default and the one the store's value reports must be the same double.
    EXPECT_EQ(defaultNormalized(id), store.value[id]->getDefaultNormalized());
    const ParameterRow &row = parameterRow(id);
    if (row.scale.kind == ValueKind::integer) {
      const uint32_t top = row.scale.integer->getMax();
      // Keeps large ranges quick. A top below 2000 is walked value by value; fdnSeed's 8388608
      // moves in steps of 8388, about a thousand samples.
      for (uint32_t raw = 0; raw <= top; raw += std::max(1u, top / 1000)) {
        const double normalized = double(raw) / double(top);
        const double shown = panelFromNormalized(id, normalized);
        // Integers must come back exactly, with no tolerance, so that a value shown and entered
        // again does not change the parameter.
        ASSERT_EQ(shown, double(raw) + double(row.panel.offset));
        ASSERT_EQ(normalizedFromPanel(id, shown), normalized);
      }
      continue;
    }
    // The other scales go through floating-point conversions in both directions, so they are held
    // to 1e-9 and not to equality.
    for (int k = 0; k <= 100; ++k) {
      const double normalized = k / 100.0;
      EXPECT_NEAR(normalizedFromPanel(id, panelFromNormalized(id, normalized)), normalized, 1e-9)
        << normalized;
    }
  }
}

TEST(ParameterTable, IdentifiersAndBlobOffsets)
{
  for (uint32_t id = 0; id < parameterCount; ++id)
    EXPECT_EQ(parameterIdOf(parameterIdentifier(id)), id) << id;
  EXPECT_EQ(parameterIdentifier(ParameterID::fdnLowpassQ0 + 7), "fdnLowpassQ7");
  // The single fdnLowpassQ and the array element fdnLowpassQ0 share a beginning, so the name must
  // be matched whole.
  EXPECT_EQ(parameterIdOf("fdnLowpassQ"), uint32_t(ParameterID::fdnLowpassQ));
  // Matching is case-sensitive, and parameterCount is the answer for an unknown name.
  EXPECT_EQ(parameterIdOf("Gain"), parameterCount);
  EXPECT_EQ(parameterIdentifier(uint32_t(parameterCount)), "");

  // What a store writes for one changed value lands at the table's offset.
  GlobalParameter store;
  // Taken before the changes, to show that nothing outside the two entries moves.
  const auto before = writeBlob(store);
  store.value[ParameterID::fdnFeedback]->setFromNormalized(0.25);
  store.value[ParameterID::pitchA4Hz]->setFromInt(42);
  const auto after = writeBlob(store);
  EXPECT_EQ(f64At(after, stateBlobOffset(ParameterID::fdnFeedback)), 0.25);
  EXPECT_EQ(u32At(after, stateBlobOffset(ParameterID::pitchA4Hz)), 42u);
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  // One double and one integer cover 8 + 4 = 12 bytes. It is an upper bound, because some bytes of
  // the old and new values agree: 340 and 42 differ only in their two low bytes.
  EXPECT_LE(changed, 12u);
  // The last parameter is stored as a double, so its offset plus 8 must be the size of the whole
  // blob.
  EXPECT_EQ(stateBlobOffset(parameterCount - 1) + 8, stateBlobBytes);
}
