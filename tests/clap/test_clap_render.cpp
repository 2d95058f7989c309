// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render through Vantrel.clap, as a user runs it: the same file as through the VST 3
// bundle for the same state and events, byte for byte (the cases the LV2 face plays too); a
// state moves byte for byte from the VST 3 face through the CLAP and the LV2 face and back; a
// plug-in that calls the host on the wrong thread fails the render; what the CLAP face cannot
// read is refused with one line.
#include "facecases.hpp"

#include <gtest/gtest.h>

#ifndef VANTREL_CLAP_FILE
  #error "VANTREL_CLAP_FILE must name the built Vantrel.clap"
#endif
#ifndef VANTREL_VST3_BUNDLE
  #error "VANTREL_VST3_BUNDLE must name the built Vantrel.vst3"
#endif
#ifndef VANTREL_LV2_BUNDLE
  #error "VANTREL_LV2_BUNDLE must name the built Vantrel.lv2"
#endif
#ifndef FAKE_CLAP_DIR
  #error "FAKE_CLAP_DIR must name the folder of the built fake plug-ins"
#endif

namespace VantrelTest {
namespace {

const std::string vst3 = std::string("--plugin ") + quoted(VANTREL_VST3_BUNDLE);
const std::string lv2 = std::string("--plugin ") + quoted(VANTREL_LV2_BUNDLE);
const std::string clap = std::string("--plugin ") + quoted(VANTREL_CLAP_FILE);

class ClapRender : public ::testing::TestWithParam<FaceCase> {};

TEST_P(ClapRender, WritesTheFileTheVst3FaceWrites)
{
#if defined(VANTREL_SANITIZED)
  // The sounds do not depend on the build: the sanitizers see the CLAP path in one case.
  if (std::string(GetParam().name) != "midiFile") GTEST_SKIP() << "the plain build renders it";
#endif
  expectTheVst3FacesSamples(vst3, clap, GetParam(), scratch() / GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(States, ClapRender, ::testing::ValuesIn(faceCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClapRenderState, AStateMovesByteForByteThroughTheThreeFaces)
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
  // VST 3 -> CLAP -> LV2 -> CLAP -> VST 3, through blobs and presets.
  face(vst3, "-P Crash -s gain=-9.5 -s octave=1", "a.wav", "vst3.blob");
  face(clap, "-l " + in(dir, "vst3.blob"), "b.wav", "clap.blob");
  face(lv2, "-l " + in(dir, "clap.blob"), "c.wav", "lv2.vstpreset");
  face(clap, "-l " + in(dir, "lv2.vstpreset"), "d.wav", "clap.vstpreset");
  face(vst3, "-l " + in(dir, "clap.vstpreset"), "e.wav", "back.blob");
  // And the settings go in through the CLAP face as through the others.
  face(clap, "-P Crash -s gain=-9.5 -s octave=1", "f.wav", "fresh.blob");
  const std::string blob = fileBytes(dir / "vst3.blob");
  ASSERT_EQ(blob.size(), Steinberg::Synth::stateBlobBytes);
  for (const char *other : {"clap.blob", "back.blob", "fresh.blob"})
    EXPECT_EQ(fileBytes(dir / other), blob) << other;
  EXPECT_EQ(fileBytes(dir / "clap.vstpreset"), fileBytes(dir / "lv2.vstpreset"));
  const Audio a = readAudio(dir / "a.wav");
  ASSERT_GT(a.peak(), 1e-4);
  for (const char *other : {"b.wav", "c.wav", "d.wav", "e.wav", "f.wav"})
    EXPECT_TRUE(sameSamples(a, readAudio(dir / other))) << other;
}

TEST(ClapRenderState, WhatTheClapFaceCannotUseIsRefusedWithOneLine)
{
  const fs::path dir = scratch() / "refused";
  fs::create_directories(dir);
  writeBytes(dir / "short.blob", std::string(100, '\0'));
  writeBytes(dir / "state.ttl", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n");
  writeBytes(dir / "text.clap", "no library\n");
  const std::string fakes = FAKE_CLAP_DIR;
  struct Refusal {
    std::string arguments;
    std::string says;
  };
  const Refusal refusals[] = {
    {clap + " -l " + in(dir, "short.blob"), "not a complete Vantrel state"},
    {clap + " -l " + in(dir, "state.ttl"), "an LV2 state is for the LV2 bundle"},
    {clap + " -w " + in(dir, "out.ttl"), "an LV2 state is written by the LV2 bundle"},
    {"--plugin " + in(dir, "missing.clap"), "no CLAP plug-in file at"},
    {"--plugin " + in(dir, "text.clap"), "text.clap"},
    {"--plugin " + quoted(fakes + "/fakeclap.clap"), "holds no plug-in example.mirelo.vantrel"},
    {"--plugin " + quoted(fakes + "/fakeclap-old.clap"), "is made for CLAP 0.9, not 1.x"},
    // Calls on the wrong thread end the render.
    {"--plugin " + quoted(fakes + "/fakeclap-rude.clap"),
     "the plug-in broke the CLAP rules: clap_host_params.rescan off the main thread"},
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
