// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render as a user runs it: real renders through the module, and the error paths.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <smf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifndef VANTREL_RENDER_PATH
  #error "VANTREL_RENDER_PATH must name the render tool"
#endif

namespace {

namespace fs = std::filesystem;

fs::path scratch()
{
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(VANTREL_SCRATCH_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Run {
  int exitCode;
  std::string errorText;
};

Run render(const std::string &arguments, const fs::path &dir)
{
  const fs::path err = dir / "stderr.txt";
  // The MIDI library leaks its parser on a damaged file; that is not ours to report.
  const std::string command = std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=\"") + VANTREL_LSAN_SUPPRESSIONS
    + "\" \"" + VANTREL_RENDER_PATH + "\" " + arguments
    + " > \"" + (dir / "stdout.txt").string() + "\" 2> \"" + err.string() + "\"";
  const int status = std::system(command.c_str());
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

struct Audio {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;
  double peak() const
  {
    double p = 0;
    for (float s : samples) p = std::max(p, double(std::fabs(s)));
    return p;
  }
  bool finite() const
  {
    for (float s : samples)
      if (!std::isfinite(s)) return false;
    return true;
  }
};

Audio readAudio(const fs::path &path)
{
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  Audio a;
  if (!f) return a;
  a.rate = info.samplerate;
  a.channels = info.channels;
  a.samples.resize(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(f, a.samples.data(), info.frames);
  sf_close(f);
  return a;
}

bool writeMidi(const fs::path &path)
{
  smf_t *smf = smf_new();
  smf_track_t *track = smf_track_new();
  smf_add_track(smf, track);
  const struct {
    double at;
    unsigned char a, b, c;
  } events[] = {{0.0, 0x90, 60, 100}, {0.3, 0x80, 60, 0},  {0.4, 0xb0, 7, 64},
                {0.5, 0x90, 67, 90},  {0.9, 0x90, 67, 0},  {1.0, 0xe0, 0, 96}};
  for (const auto &e : events) {
    smf_event_t *event = smf_event_new_from_bytes(e.a, e.b, e.c);
    smf_track_add_event_seconds(track, event, e.at);
  }
  const bool ok = smf_save(smf, path.c_str()) == 0;
  smf_delete(smf);
  return ok;
}

TEST(Render, DemoPhraseToWavIsNonSilentAndFinite)
{
  const auto dir = scratch();
  const auto out = dir / "demo.wav";
  const auto blob = dir / "state.bin";
  const auto run = render("-q -r 44100 -b 256 -t 1 -s gain=0.5 -w \"" + blob.string()
                            + "\" -o \"" + out.string() + "\"",
                          dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  // A plain gain of 0.5 (amplitude) is about -6 dB on the -60..+60 dB scale.
  std::ifstream in(blob, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 3540u);
  double gain = 0;
  std::memcpy(&gain, bytes.data() + 4, 8);
  EXPECT_NEAR(gain, (20.0 * std::log10(0.5) + 60.0) / 120.0, 1e-9);

  const auto audio = readAudio(out);
  EXPECT_EQ(audio.rate, 44100);
  ASSERT_EQ(audio.channels, 2);
  EXPECT_GT(audio.samples.size(), size_t(2 * 44100 * 5)); // the phrase lasts over 5 s
  EXPECT_TRUE(audio.finite());
  EXPECT_GT(audio.peak(), 1e-3);
  EXPECT_LT(audio.peak(), 16.0);
}

TEST(Render, MidiFileToFlacWithParametersAndStates)
{
  const auto dir = scratch();
  ASSERT_TRUE(writeMidi(dir / "in.mid"));
  const auto flac = dir / "out.flac";
  const auto preset = dir / "state.vstpreset";
  auto run = render("-q -s gain=0.5 -n fdnFeedback=0.9 -w \"" + preset.string() + "\" -o \""
                      + flac.string() + "\" \"" + (dir / "in.mid").string() + "\"",
                    dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  const auto audio = readAudio(flac);
  ASSERT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.rate, 48000);
  EXPECT_TRUE(audio.finite());
  EXPECT_GT(audio.peak(), 1e-3);
  ASSERT_TRUE(fs::exists(preset));

  // The preset carries the settings into the next render: save it again as a raw blob and
  // read the entries. The file's volume controller (64 of 127) had the last word on the gain;
  // the feedback keeps its normalized setting.
  const auto blob = dir / "state.bin";
  run = render("-q -t 0 -l \"" + preset.string() + "\" -w \"" + blob.string() + "\" -o \""
                 + (dir / "again.wav").string() + "\"",
               dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  std::ifstream in(blob, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 3540u);
  double gain = 0, feedback = 0;
  std::memcpy(&gain, bytes.data() + 4, 8);       // ID 1 follows the 4-byte bypass entry
  std::memcpy(&feedback, bytes.data() + 220, 8); // ID 32: 9 integer and 23 real entries before
  EXPECT_NEAR(gain, 64.0 / 127.0, 1e-12);
  EXPECT_NEAR(feedback, 0.9, 1e-12);
}

TEST(Render, BadInputGetsOneLineAndANonZeroExit)
{
  const auto dir = scratch();
  std::ofstream(dir / "junk.mid") << "not a midi file";
  std::ofstream(dir / "cut.mid") << "MThd\0\0\0\6\0\1";
  std::ofstream(dir / "short.bin") << "tiny";
  const std::string out = " -o \"" + (dir / "x.wav").string() + "\"";
  const struct {
    const char *name;
    std::string arguments;
  } cases[] = {
    {"unknown option", "--frobnicate" + out},
    {"missing value", "-o"},
    {"bad rate", "-r fast" + out},
    {"rate out of range", "-r 10" + out},
    {"bad block", "-b 0" + out},
    {"bad setting", "-s gain" + out},
    {"unknown parameter", "-s loudness=1" + out},
    {"missing MIDI file", "\"" + (dir / "absent.mid").string() + "\"" + out},
    {"not a MIDI file", "\"" + (dir / "junk.mid").string() + "\"" + out},
    {"truncated MIDI file", "\"" + (dir / "cut.mid").string() + "\"" + out},
    {"missing plug-in", "-p \"" + (dir / "nothing.vst3").string() + "\"" + out},
    {"missing state", "-l \"" + (dir / "absent.bin").string() + "\"" + out},
    {"short state", "-l \"" + (dir / "short.bin").string() + "\"" + out},
    {"unwritable output", "-o \"" + (dir / "no/such/dir/x.wav").string() + "\""},
    {"two inputs", "a.mid b.mid" + out},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const auto run = render("-q " + k.arguments, dir);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.errorText.rfind("vantrel-render: error: ", 0), 0u) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
  }
}

// Presets by name: the factory set from the build tree and the user's own folder, which a
// scratch HOME stands in for.
TEST(Render, PresetsByNameFromTheBuildTreeAndTheUserFolder)
{
  const auto dir = scratch();
  const fs::path user = dir / "home" / ".vst3" / "presets" / "Mirelo" / "Vantrel";
  fs::create_directories(user);
  const fs::path crash = fs::path(VANTREL_PRESET_DIR) / "Cymbals - Crash.vstpreset";
  ASSERT_TRUE(fs::exists(crash));
  fs::copy_file(crash, user / "Mine - Mellow.vstpreset");
  fs::copy_file(crash, user / "Mine - Crash.vstpreset");
  const char *oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", (dir / "home").c_str(), 1);

  auto run = render("--list-presets", dir);
  EXPECT_EQ(run.exitCode, 0) << run.errorText;
  std::ifstream listing(dir / "stdout.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(listing, line);) names.push_back(line.substr(0, line.find('\t')));
  EXPECT_GE(names.size(), 18u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char *name : {"Cymbals - Crash", "Hats - Closed", "Mine - Mellow"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  // A full name, a unique short name in any case, and the file itself give the same sound.
  ASSERT_TRUE(writeMidi(dir / "in.mid"));
  const std::string shortRender = "-q -r 22050 -t 0 \"" + (dir / "in.mid").string() + "\" ";
  const auto byFile = dir / "file.wav";
  ASSERT_EQ(render(shortRender + "-l \"" + crash.string() + "\" -o \"" + byFile.string() + "\"", dir).exitCode, 0);
  for (const char *name : {"\"Cymbals - Crash\"", "\"cymbals - crash\"", "\"Mellow\""}) {
    SCOPED_TRACE(name);
    const auto out = dir / "named.wav";
    run = render(shortRender + "--preset " + std::string(name) + " -o \"" + out.string() + "\"", dir);
    ASSERT_EQ(run.exitCode, 0) << run.errorText;
    EXPECT_EQ(readAudio(out).samples, readAudio(byFile).samples);
  }

  const struct {
    const char *arguments;
    const char *message;
  } refused[] = {
    {"--preset Crash", "ambiguous"}, // the factory's and the user's
    {"--preset Nothing", "no preset named 'Nothing'"},
    {"--preset Mellow -l x.vstpreset", "either --load-state or --preset"},
  };
  for (const auto &k : refused) {
    SCOPED_TRACE(k.arguments);
    run = render(std::string("-q ") + k.arguments + " -o \"" + (dir / "x.wav").string() + "\"", dir);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errorText.find(k.message), std::string::npos) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
  }
  setenv("HOME", savedHome.c_str(), 1);
}

// The demo phrase rings from its first strike to its end: no gated gaps between the notes.
TEST(Demo, APhraseAcrossPresetsThatRingsThrough)
{
#ifdef VANTREL_SANITIZED
  GTEST_SKIP() << "ten instances over the whole phrase: the plain build renders it";
#endif
  const auto dir = scratch();
  const auto out = dir / "demo.wav";
  const std::string command = std::string("\"") + VANTREL_DEMO_PATH + "\" -o \"" + out.string()
                              + "\" > \"" + (dir / "stdout.txt").string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto audio = readAudio(out);
  ASSERT_EQ(audio.channels, 2);
  ASSERT_EQ(audio.rate, 48000);
  EXPECT_TRUE(audio.finite());
  EXPECT_NEAR(20.0 * std::log10(audio.peak()), -1.0, 0.01);
  const size_t frames = audio.samples.size() / 2;
  ASSERT_GT(frames, size_t(12 * 48000));
  const size_t window = 4800; // 100 ms
  double quietest = 0;
  for (size_t at = 0; at + window <= size_t(12 * 48000); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += double(audio.samples[2 * i]) * audio.samples[2 * i];
    const double db = 10.0 * std::log10(sum / double(window) + 1e-30);
    quietest = at == 0 ? db : std::min(quietest, db);
  }
  EXPECT_GT(quietest, -50.0) << "a gap in the phrase";
}

} // namespace
