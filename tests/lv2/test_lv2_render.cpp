// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render through the LV2 bundle, as a user runs it: the same file as through the VST 3
// bundle for the same state and events, byte for byte; a state saved on one face loads on the
// other; what the LV2 face cannot read is refused with one line.
#include "facecases.hpp"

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

using Case = FaceCase;

class Lv2Render : public ::testing::TestWithParam<Case> {};

TEST_P(Lv2Render, WritesTheFileTheVst3FaceWrites)
{
#if defined(VANTREL_SANITIZED)
  // The sounds do not depend on the build: the sanitizers see the LV2 path in one case.
  if (std::string(GetParam().name) != "midiFile") GTEST_SKIP() << "the plain build renders it";
#endif
  expectTheVst3FacesSamples(vst3, lv2, GetParam(), scratch() / GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(States, Lv2Render, ::testing::ValuesIn(faceCases()),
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
  // A state as the LV2 face saves it, and what damage makes of it.
  ASSERT_EQ(render(lv2 + " -q -t 0 --note 60 --length 0.01 -P Crash -o " + in(dir, "x.wav") + " -w "
                     + in(dir, "full.ttl"),
                   dir)
              .exitCode,
            0);
  fs::remove(dir / "x.wav");
  const std::string full = fileBytes(dir / "full.ttl");
  const auto value = full.find("rdf:value \"") + 11;
  const auto blobEnd = full.find('"', value);
  const auto property = full.rfind("\tstate:state");
  ASSERT_NE(value, std::string::npos);
  ASSERT_NE(property, std::string::npos);
  writeBytes(dir / "cut.ttl", full.substr(0, full.size() / 2));
  writeBytes(dir / "cut-in-blob.ttl", full.substr(0, (value + blobEnd) / 2));
  writeBytes(dir / "refused-blob.ttl", full.substr(0, value) + "AAAA" + full.substr(blobEnd));
  writeBytes(dir / "other-plugin.ttl",
             full.substr(0, full.find("urn:mirelo:vantrel>")) + "urn:other:plugin>"
               + full.substr(full.find("urn:mirelo:vantrel>") + 19));
  writeBytes(dir / "nul.ttl", full.substr(0, 100) + '\0' + full.substr(100));
  // Nesting deep enough to overflow a reader that recurses.
  writeBytes(dir / "deep.ttl",
             full.substr(0, property) + "\tstate:state " + std::string(400000, '(') + " .\n");
  // The same behind a string left open at its line, which a reader ends there.
  writeBytes(dir / "deep-after-open-string.ttl",
             full.substr(0, property) + "\tlv2:port [\n\t\tlv2:symbol \"open\n\t] , "
               + std::string(400000, '(') + " .\n");
  // The empty relative URI, which lilv resolves to nothing and then reads.
  writeBytes(dir / "empty-uri.ttl",
             "<u:> a rdf:. <> a pset:Preset; lv2:appliesTo <urn:mirelo:vantrel>.");
  // A prefix that is no URI makes every name under it none either.
  const std::string stateNs = "<http://lv2plug.in/ns/ext/state#>";
  ASSERT_NE(full.find(stateNs), std::string::npos);
  writeBytes(dir / "bad-prefix.ttl",
             full.substr(0, full.find(stateNs)) + "<htt$://lv2plug.in/ns/ext/state#>"
               + full.substr(full.find(stateNs) + stateNs.size()));
  // Every port but no property: the state of another host, taken. Half the ports: refused.
  std::string portsOnly = full.substr(0, property);
  portsOnly.replace(portsOnly.rfind(" ;"), 2, " .");
  writeBytes(dir / "ports-only.ttl", portsOnly);
  std::string halfPorts = full.substr(0, full.find("] , [", full.size() / 4)) + "] .\n";
  writeBytes(dir / "half-ports.ttl", halfPorts);
  const auto taken = render(lv2 + " -q -t 0.1 --note 60 --length 0.05 -l "
                              + in(dir, "ports-only.ttl") + " -o " + in(dir, "x.wav"),
                            dir);
  EXPECT_EQ(taken.exitCode, 0) << taken.errorText;
  fs::remove(dir / "x.wav");
  struct Refusal {
    std::string arguments;
    std::string says;
  };
  const Refusal refusals[] = {
    {lv2 + " -l " + in(dir, "short.blob"), "not a complete Vantrel state"},
    {lv2 + " -l " + in(dir, "garbage.ttl"), "garbage.ttl"},
    {vst3 + " -l " + in(dir, "state.ttl"), "an LV2 state is for the LV2 bundle"},
    {vst3 + " -w " + in(dir, "out.ttl"), "an LV2 state is written by the LV2 bundle"},
    {lv2 + " -l " + in(dir, "cut.ttl"), "cut.ttl: not valid Turtle (cut short or damaged): line "},
    {lv2 + " -l " + in(dir, "cut-in-blob.ttl"), "not valid Turtle"},
    {lv2 + " -l " + in(dir, "refused-blob.ttl"), "the plug-in refused the state"},
    {lv2 + " -l " + in(dir, "other-plugin.ttl"), "a state of another plug-in (urn:other:plugin)"},
    {lv2 + " -l " + in(dir, "nul.ttl"), "a NUL byte at byte 100"},
    {lv2 + " -l " + in(dir, "deep.ttl"), "nested more than 32 deep at byte "},
    {lv2 + " -l " + in(dir, "deep-after-open-string.ttl"), "nested more than 32 deep at byte "},
    {lv2 + " -l " + in(dir, "empty-uri.ttl"), "a relative URI <> (the state's text has no base)"},
    {lv2 + " -l " + in(dir, "bad-prefix.ttl"),
     "a relative URI <htt$://lv2plug.in/ns/ext/state#state>"},
    {lv2 + " -l " + in(dir, "state.ttl"), "no LV2 state in it"},
    {lv2 + " -l " + in(dir, "half-ports.ttl"), "neither the plug-in's own state nor every port"},
    {lv2 + " -l " + in(dir, "full.ttl") + " -w " + in(dir, "x.wav"), "not a wav file"},
  };
  for (const auto &r : refusals) {
    SCOPED_TRACE(r.arguments);
    const VantrelTest::Run run =
      render(r.arguments + " -q -t 0.1 --note 60 --length 0.05 -o " + in(dir, "x.wav"), dir);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errorText.find("vantrel-render: error: "), std::string::npos) << run.errorText;
    EXPECT_NE(run.errorText.find(r.says), std::string::npos) << run.errorText;
    EXPECT_EQ(lineCount(run.errorText), 1) << run.errorText;
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
    EXPECT_FALSE(fs::exists(dir / "out.ttl"));
  }
}

} // namespace
} // namespace VantrelTest
