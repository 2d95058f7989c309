// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render through the LV2 bundle, as a user runs it: the same file as through the VST 3
// bundle for the same state and events, byte for byte; a state saved on one face loads on the
// other; what the LV2 face cannot read is refused with one line.
#include "midibytes.hpp"
#include "renderrun.hpp"

#include <gtest/gtest.h>

#ifndef VANTREL_LV2_BUNDLE
  #error "VANTREL_LV2_BUNDLE must name the built Vantrel.lv2"
#endif
#ifndef VANTREL_VST3_BUNDLE
  #error "VANTREL_VST3_BUNDLE must name the built Vantrel.vst3"
#endif

namespace VantrelTest {
namespace {

const std::string vst3 = std::string("--plugin ") + quoted(VANTREL_VST3_BUNDLE);
const std::string lv2 = std::string("--plugin ") + quoted(VANTREL_LV2_BUNDLE);

// Notes, volume and expression, the wheel, on two channels: MIDI's own values, which both
// faces receive alike.
std::string phraseFile()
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

// The same sound, bit for bit (the files' headers carry the time they were written).
bool sameSamples(const Audio &a, const Audio &b)
{
  return a.rate == b.rate && a.channels == b.channels && a.samples.size() == b.samples.size()
    && std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0;
}

// A file of the test's folder, quoted for the command line.
std::string in(const fs::path &dir, const std::string &name)
{
  return quoted((dir / name).string());
}

struct Case {
  friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
  const char *name;
  std::string arguments; // besides the plug-in and the output; "%" stands for the MIDI file
};

class Lv2Render : public ::testing::TestWithParam<Case> {};

TEST_P(Lv2Render, WritesTheFileTheVst3FaceWrites)
{
#if defined(VANTREL_SANITIZED)
  // The sounds do not depend on the build: the sanitizers see the LV2 path in one case.
  if (std::string(GetParam().name) != "midiFile") GTEST_SKIP() << "the plain build renders it";
#endif
  const fs::path dir = scratch() / GetParam().name;
  fs::create_directories(dir);
  writeBytes(dir / "phrase.mid", phraseFile());
  std::string args = GetParam().arguments + " -q -t 1 -b 256";
  if (const auto at = args.find('%'); at != std::string::npos)
    args.replace(at, 1, in(dir, "phrase.mid"));
  ASSERT_EQ(render(vst3 + " " + args + " -o " + in(dir, "vst3.wav"), dir).exitCode, 0);
  const VantrelTest::Run run = render(lv2 + " " + args + " -o " + in(dir, "lv2.wav"), dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  const Audio a = readAudio(dir / "vst3.wav");
  ASSERT_GT(a.peak(), 1e-4) << "the render is silent";
  EXPECT_TRUE(sameSamples(a, readAudio(dir / "lv2.wav")));
}

INSTANTIATE_TEST_SUITE_P(
  States, Lv2Render,
  ::testing::Values(Case{"midiFile", "%"}, Case{"preset", "-P 'Cymbals - Crash' %"},
                    Case{"settings", "-s gain=-6 -s octave=-1 -s tremoloMix=0.25 -n fdnSeed=0.5 %"},
                    Case{"notes", "--note 60,64,67 --velocity 1 --length 0.3 -P Glass"}),
  [](const auto &info) { return std::string(info.param.name); });

TEST(Lv2RenderState, AStateSavedOnOneFaceLoadsOnTheOther)
{
  const fs::path dir = scratch() / "state";
  fs::create_directories(dir);
  const std::string quick = " -q -t 0.2 --note 60 --length 0.1";
  auto face = [&](const std::string &plugin, const std::string &load, const std::string &out,
                  const std::string &save) {
    const auto run =
      render(plugin + quick + " " + load + " -o " + in(dir, out) + " -w " + in(dir, save), dir);
    EXPECT_EQ(run.exitCode, 0) << run.errorText;
  };
  // The LV2 face saves its state as an LV2 state file, a preset and a blob.
  face(lv2, "-P Crash -s gain=-9.5", "a.wav", "lv2.ttl");
  face(lv2, "-l " + in(dir, "lv2.ttl"), "b.wav", "lv2.vstpreset");
  face(lv2, "-l " + in(dir, "lv2.vstpreset"), "c.wav", "lv2.blob");
  // The VST 3 face takes the preset the LV2 face wrote, and writes the same preset and blob.
  face(vst3, "-l " + in(dir, "lv2.vstpreset"), "d.wav", "vst3.vstpreset");
  face(vst3, "-l " + in(dir, "vst3.vstpreset"), "e.wav", "vst3.blob");
  EXPECT_EQ(fileBytes(dir / "lv2.vstpreset"), fileBytes(dir / "vst3.vstpreset"));
  EXPECT_EQ(fileBytes(dir / "lv2.blob"), fileBytes(dir / "vst3.blob"));
  ASSERT_EQ(fileBytes(dir / "lv2.blob").size(), Steinberg::Synth::stateBlobBytes);
  // Every render of that state is the same.
  const Audio a = readAudio(dir / "a.wav");
  ASSERT_GT(a.peak(), 1e-4);
  for (const char *other : {"b.wav", "c.wav", "d.wav", "e.wav"})
    EXPECT_TRUE(sameSamples(a, readAudio(dir / other))) << other;
  // And the LV2 state file is what lilv reads: its ports show the panel's numbers.
  EXPECT_NE(fileBytes(dir / "lv2.ttl").find("lv2:symbol \"gain\" ;\n\t\tpset:value -9.5\n"),
            std::string::npos);
}

TEST(Lv2RenderState, WhatAFaceCannotReadIsRefusedWithOneLine)
{
  const fs::path dir = scratch() / "refused";
  fs::create_directories(dir);
  writeBytes(dir / "short.blob", std::string(100, '\0'));
  writeBytes(dir / "garbage.ttl", "this is no Turtle at all {{{");
  writeBytes(dir / "state.ttl", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n");
  struct Refusal {
    std::string arguments;
    std::string says;
  };
  const Refusal refusals[] = {
    {lv2 + " -l " + in(dir, "short.blob"), "not a complete Vantrel state"},
    {lv2 + " -l " + in(dir, "garbage.ttl"), "garbage.ttl"},
    {vst3 + " -l " + in(dir, "state.ttl"), "an LV2 state is for the LV2 bundle"},
    {vst3 + " -w " + in(dir, "out.ttl"), "an LV2 state is written by the LV2 bundle"},
  };
  for (const auto &r : refusals) {
    SCOPED_TRACE(r.arguments);
    const VantrelTest::Run run =
      render(r.arguments + " -q -t 0.1 --note 60 --length 0.05 -o " + in(dir, "x.wav"), dir);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errorText.find("vantrel-render: error: "), std::string::npos) << run.errorText;
    EXPECT_NE(run.errorText.find(r.says), std::string::npos) << run.errorText;
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
    EXPECT_FALSE(fs::exists(dir / "out.ttl"));
  }
}

} // namespace
} // namespace VantrelTest
