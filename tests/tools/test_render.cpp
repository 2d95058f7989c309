// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render as a user runs it: real renders through the module, settings as the panel shows
// them, presets by name, and the error paths.
#include "midibytes.hpp"
#include "renderrun.hpp"

#include <gtest/gtest.h>
#include <smf.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace VantrelTest;

bool writeMidi(const fs::path &path)
{
  smf_t *smf = smf_new();
  smf_track_t *track = smf_track_new();
  smf_add_track(smf, track);
  const struct {
    double at;
    unsigned char a, b, c;
  } events[] = {{0.0, 0x90, 60, 100}, {0.3, 0x80, 60, 0}, {0.4, 0xb0, 7, 64},
                {0.5, 0x90, 67, 90},  {0.9, 0x90, 67, 0}, {1.0, 0xe0, 0, 96}};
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
  const auto run = render("-q -r 44100 -b 256 -t 1 -s gain=-6 -w \"" + blob.string() + "\" -o \""
                            + out.string() + "\"",
                          dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  // -6 dB on the -60..+60 dB scale.
  EXPECT_NEAR(stateValue(blob, 4), 54.0 / 120.0, 1e-12);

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
  auto run = render("-q -s gain=-6 -n fdnFeedback=0.9 -w \"" + preset.string() + "\" -o \""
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
  EXPECT_NEAR(stateValue(blob, 4), 64.0 / 127.0, 1e-12); // ID 1 follows the 4-byte bypass entry
  EXPECT_NEAR(stateValue(blob, 220), 0.9, 1e-12); // ID 32: 9 integer and 23 real entries before
}

TEST(Render, BadInputGetsOneLineAndANonZeroExit)
{
  const auto dir = scratch();
  std::ofstream(dir / "junk.mid") << "not a midi file";
  std::ofstream(dir / "cut.mid") << std::string("MThd\0\0\0\6\0\1", 10); // the header cut short
  std::ofstream(dir / "short.bin") << "tiny";
  fs::create_directories(dir / "folder.vstpreset");
  fs::create_directories(dir / "folder.mid");
  writeBytes(dir / "loaded.bin", std::string(Steinberg::Synth::stateBlobBytes, '\0'));
  writeBytes(dir / "sound.wav", "an earlier render");
  fs::remove(dir / "sound-link.bin");
  fs::create_symlink("sound.wav", dir / "sound-link.bin");
  const std::string folder = " \"" + (dir / "folder.vstpreset").string() + "\"";
  const std::string out = " -o \"" + (dir / "x.wav").string() + "\"";
  const struct {
    const char *name;
    std::string arguments;
  } cases[] = {
    {"unknown option", "--frobnicate" + out},
    {"missing value", "-o"},
    {"bad rate", "-r fast" + out},
    {"rate out of range", "-r 10" + out},
    // Numbers are decimal, as in a preset source: no hexadecimal, inf or nan.
    {"hexadecimal rate", "-r 0x1p15" + out},
    {"hexadecimal velocity", "--note 60 --velocity 0x1p-1" + out},
    {"infinite tail", "-t inf" + out},
    {"nan length", "--note 60 --length nan" + out},
    {"hexadecimal normalized value", "-n gain=0x0.8p0" + out},
    {"hexadecimal note", "--note 0x3c" + out},
    {"bad block", "-b 0" + out},
    {"bad setting", "-s gain" + out},
    {"setting out of range", "-s octave=99" + out},
    {"fraction of an integer", "-s octave=1.5" + out},
    {"normalized setting that is no number", "-n gain=loud" + out},
    {"empty preset name", "-P \"\"" + out},
    {"MP3 output", "-o \"" + (dir / "x.mp3").string() + "\""},
    {"output without an extension", "-o \"" + (dir / "x").string() + "\""},
    {"note out of range", "--note 128" + out},
    {"note list with a gap", "--note 60,,64" + out},
    {"notes and a MIDI file", "--note 60 a.mid" + out},
    {"velocity of 0", "--note 60 --velocity 0" + out},
    {"note length of 0", "--note 60 --length 0" + out},
    {"unknown parameter", "-s loudness=1" + out},
    {"missing MIDI file", "\"" + (dir / "absent.mid").string() + "\"" + out},
    {"not a MIDI file", "\"" + (dir / "junk.mid").string() + "\"" + out},
    {"truncated MIDI file", "\"" + (dir / "cut.mid").string() + "\"" + out},
    {"missing plug-in", "-p \"" + (dir / "nothing.vst3").string() + "\"" + out},
    {"missing state", "-l \"" + (dir / "absent.bin").string() + "\"" + out},
    {"short state", "-l \"" + (dir / "short.bin").string() + "\"" + out},
    {"unwritable output", "-o \"" + (dir / "no/such/dir/x.wav").string() + "\""},
    {"two inputs", "a.mid b.mid" + out},
    {"state is a directory", "-l" + folder + out},
    {"raw state is a directory", "-l \"" + dir.string() + "\"" + out},
    {"MIDI file is a directory", "\"" + (dir / "folder.mid").string() + "\"" + out},
    {"output is a directory", "-o \"" + (dir / "folder.mid").string() + "\""},
    {"saved state is a directory", "-t 0 -w" + folder + out},
    {"endless state file", "-l /dev/zero" + out},
    {"endless MIDI file", "/dev/zero" + out},
    {"zero maximum length", "-m 0" + out},
    {"negative maximum length", "-m -5" + out},
    {"bad maximum length", "-m long" + out},
    {"state saved over the output", "-w \"" + (dir / "x.wav").string() + "\"" + out},
    {"state saved as a FLAC", "-w \"" + (dir / "s.flac").string() + "\"" + out},
    {"state saved as a MIDI file", "-w \"" + (dir / "s.mid").string() + "\"" + out},
    {"state saved through a link to the output",
     "-w \"" + (dir / "sound-link.bin").string() + "\" -o \"" + (dir / "sound.wav").string()
       + "\""},
    {"state saved over the state loaded",
     "-l \"" + (dir / "loaded.bin").string() + "\" -w \""
       + (dir / "folder.mid" / ".." / "loaded.bin").string() + "\"" + out},
    {"a parameter set twice", "-s gain=3 -s gain=4" + out},
    {"a parameter set twice, by its number", "-s gain=3 -n 1=0.5" + out},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const auto run = render("-q " + k.arguments, dir);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.errorText.rfind("vantrel-render: error: ", 0), 0u) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
  }
  EXPECT_EQ(fileBytes(dir / "sound.wav"), "an earlier render");
  EXPECT_EQ(fileBytes(dir / "loaded.bin"), std::string(Steinberg::Synth::stateBlobBytes, '\0'));
}

// A raw state blob is a file of a state's size that holds one: another file of that size is
// refused with what it is, and so is one whose entries are not values of the parameters.
TEST(Render, ARawBlobIsTakenOnlyWhenItIsOne)
{
  const auto dir = scratch();
  const size_t size = Steinberg::Synth::stateBlobBytes;
  const auto saved = dir / "saved.bin";
  ASSERT_EQ(render("-q -t 0 --note 60 --length 0.01 -s gain=-6 -w \"" + saved.string() + "\" -o \""
                     + (dir / "x.wav").string() + "\"",
                   dir)
              .exitCode,
            0);
  ASSERT_EQ(fileBytes(saved).size(), size);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7919 + 13) >> 3);
  std::string outOfRange = fileBytes(saved);
  const double two = 2.0;
  std::memcpy(&outOfRange[4], &two, sizeof(two)); // the gain's normalized value
  std::string turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n";
  turtle.resize(size, ' ');
  const struct {
    const char *name;
    std::string content;
    const char *says; // null: taken
  } cases[] = {
    {"the saved state", fileBytes(saved), nullptr},
    {"a WAV file", "RIFF" + bytes.substr(4), "is a WAV (RIFF) file"},
    {"a FLAC file", "fLaC" + bytes.substr(4), "is a FLAC file"},
    {"a MIDI file", "MThd" + bytes.substr(4), "is a MIDI file"},
    {"Turtle", turtle, "Turtle"},
    {"bytes of no kind", bytes, "is not a Vantrel state: its value for"},
    {"a value out of range", outOfRange, "its value for gain is out of range"},
    {"a byte longer", fileBytes(saved) + '\0', "is not a complete Vantrel state (3541 bytes"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(k.content.size() >= size, true);
    writeBytes(dir / "state.wav", k.content);
    const auto out = dir / "out.wav";
    fs::remove(out);
    const auto run = render("-q -t 0 --note 60 --length 0.01 -l \"" + (dir / "state.wav").string()
                              + "\" -o \"" + out.string() + "\"",
                            dir);
    if (!k.says) {
      EXPECT_EQ(run.exitCode, 0) << run.errorText;
      continue;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errorText.find(k.says), std::string::npos) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
    EXPECT_FALSE(fs::exists(out));
  }
}

// All notes off and all sound off (controllers 123 and 120, on any channel) end every note the
// tool has sent as note-offs on the controller's frame, from the lowest pitch up, one per
// note-on still held: the same render as those note-offs in the file.
TEST(Render, AllNotesOffEndsEveryNoteSent)
{
  const auto dir = scratch();
  const std::string notes = tempo(0, 500000) + event(0, {0x90, 64, 100}) + event(10, {0x90, 60, 90})
    + event(10, {0x91, 60, 127}) + event(10, {0x90, 72, 80}) + event(5, {0x80, 72, 0});
  const struct {
    const char *name;
    std::string end;
  } endings[] = {
    {"note-offs", event(96, {0x80, 60, 0}) + event(0, {0x80, 60, 0}) + event(0, {0x80, 64, 0})},
    {"all notes off", event(96, {0xb0, 123, 0})},
    {"all sound off on channel 3", event(96, {0xb2, 120, 0})},
  };
  std::vector<Audio> renders;
  for (const auto &e : endings) {
    SCOPED_TRACE(e.name);
    writeBytes(dir / "end.mid", header(0, 1, 96) + chunk("MTrk", notes + e.end + endOfTrack));
    const auto out = dir / "end.wav";
    const auto run = render(
      "-q -b 256 -t 1.5 -o \"" + out.string() + "\" \"" + (dir / "end.mid").string() + "\"", dir);
    ASSERT_EQ(run.exitCode, 0) << run.errorText;
    renders.push_back(readAudio(out));
    ASSERT_GT(renders.back().peak(), 1e-3);
    // Released, the voice falls silent within about 60 ms; a hanging note would still ring.
    double late = 0;
    const auto &samples = renders.back().samples;
    for (size_t i = samples.size() - size_t(2) * 24000; i < samples.size(); ++i)
      late = std::max(late, double(std::fabs(samples[i])));
    EXPECT_EQ(late, 0.0);
  }
  EXPECT_EQ(renders[1].samples, renders[0].samples);
  EXPECT_EQ(renders[2].samples, renders[0].samples);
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
  for (std::string line; std::getline(listing, line);)
    names.push_back(line.substr(0, line.find('\t')));
  EXPECT_GE(names.size(), 18u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char *name : {"Cymbals - Crash", "Hats - Closed", "Mine - Mellow"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  // A full name, a unique short name in any case, and the file itself give the same sound.
  ASSERT_TRUE(writeMidi(dir / "in.mid"));
  const std::string shortRender = "-q -r 22050 -t 0 \"" + (dir / "in.mid").string() + "\" ";
  const auto byFile = dir / "file.wav";
  ASSERT_EQ(
    render(shortRender + "-l \"" + crash.string() + "\" -o \"" + byFile.string() + "\"", dir)
      .exitCode,
    0);
  for (const char *name : {"\"Cymbals - Crash\"", "\"cymbals - crash\"", "\"Mellow\""}) {
    SCOPED_TRACE(name);
    const auto out = dir / "named.wav";
    run =
      render(shortRender + "--preset " + std::string(name) + " -o \"" + out.string() + "\"", dir);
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
    run =
      render(std::string("-q ") + k.arguments + " -o \"" + (dir / "x.wav").string() + "\"", dir);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errorText.find(k.message), std::string::npos) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
  }
  setenv("HOME", savedHome.c_str(), 1);
}

// A user preset named like a factory one: both are listed, each marked, and the name alone is
// refused with the two ways to choose.
TEST(Render, AUserPresetNamedLikeAFactoryOneIsListedBesideIt)
{
  const auto dir = scratch();
  const fs::path user = dir / "home" / ".vst3" / "presets" / "Mirelo" / "Vantrel";
  fs::create_directories(user);
  const fs::path crash = fs::path(VANTREL_PRESET_DIR) / "Cymbals - Crash.vstpreset";
  const fs::path mine = user / "Cymbals - Crash.vstpreset";
  fs::copy_file(fs::path(VANTREL_PRESET_DIR) / "Tones - Glass.vstpreset", mine);
  const char *oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", (dir / "home").c_str(), 1);

  auto run = render("--list-presets", dir);
  EXPECT_EQ(run.exitCode, 0) << run.errorText;
  const std::string listing = fileBytes(dir / "stdout.txt");
  EXPECT_NE(listing.find("Cymbals - Crash\t" + crash.string() + "\tfactory\n"), std::string::npos)
    << listing;
  EXPECT_NE(listing.find("Cymbals - Crash\t" + mine.string() + "\tuser\n"), std::string::npos)
    << listing;
  EXPECT_NE(listing.find("Tones - Glass\t"), std::string::npos);

  const std::string shortRender = "-q -r 22050 -t 0.2 --note 60 --length 0.1 ";
  std::vector<std::vector<float>> sounds;
  for (const auto &[name, file] : {std::pair<std::string, fs::path>{"user:Cymbals - Crash", mine},
                                   {"factory:cymbals - crash", crash}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(render(shortRender + "-l \"" + file.string() + "\" -o \""
                       + (dir / "file.wav").string() + "\"",
                     dir)
                .exitCode,
              0);
    run =
      render(shortRender + "-P \"" + name + "\" -o \"" + (dir / "named.wav").string() + "\"", dir);
    ASSERT_EQ(run.exitCode, 0) << run.errorText;
    sounds.push_back(readAudio(dir / "named.wav").samples);
    EXPECT_EQ(sounds.back(), readAudio(dir / "file.wav").samples);
  }
  EXPECT_NE(sounds[0], sounds[1]) << "the two presets sound alike";
  run = render(shortRender + "-P \"Cymbals - Crash\" -o \"" + (dir / "x.wav").string() + "\"", dir);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errorText.find("both a factory preset and a user preset: give 'factory:Cymbals "
                               "- Crash' or 'user:Cymbals - Crash'"),
            std::string::npos)
    << run.errorText;
  EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
  // The preset loaded is not where the state goes.
  const std::string before = fileBytes(mine);
  run = render(shortRender + "-P \"user:Cymbals - Crash\" -w \"" + mine.string() + "\" -o \""
                 + (dir / "x.wav").string() + "\"",
               dir);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errorText.find("-w names the preset loaded"), std::string::npos) << run.errorText;
  EXPECT_EQ(fileBytes(mine), before);
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(Render, AFailedWriteLeavesTheOldFileAndNoPartialOne)
{
  const auto dir = scratch();
  writeBytes(dir / "empty.mid", header(0, 1, 96) + chunk("MTrk", endOfTrack));
  // A quarter-second note and as much tail: half a second of sound.
  writeBytes(dir / "short.mid",
             header(0, 1, 96)
               + chunk("MTrk", event(0, {0x90, 60, 100}) + event(48, {0x80, 60, 0}) + endOfTrack));
  writeBytes(dir / "x.wav", "");
  const std::string empty = " -t 0 \"" + (dir / "empty.mid").string() + "\"";
  const std::string note = " -t 0.25 \"" + (dir / "short.mid").string() + "\"";
  const struct {
    const char *name;
    std::string target;
    std::string arguments;
  } cases[] = {
    {"WAV", "out.wav", "-o \"" + (dir / "out.wav").string() + "\"" + note},
    {"FLAC", "out.flac", "-o \"" + (dir / "out.flac").string() + "\"" + note},
    {"state blob", "state.bin",
     "-o \"" + (dir / "x.wav").string() + "\" -w \"" + (dir / "state.bin").string() + "\"" + empty},
    {"preset", "state.vstpreset",
     "-o \"" + (dir / "x.wav").string() + "\" -w \"" + (dir / "state.vstpreset").string() + "\""
       + empty},
  };
  const std::string old = "the user's earlier file";
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
      if (e.path().extension() != ".txt") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    // With room, the command replaces the file; its size tells where a full disk can bite.
    writeBytes(dir / k.target, old);
    const auto before = entries();
    auto run = render("-q " + k.arguments, dir);
    ASSERT_EQ(run.exitCode, 0) << run.errorText;
    const auto size = fs::file_size(dir / k.target);
    ASSERT_GT(size, old.size());
    EXPECT_EQ(entries(), before);

    // The disk fills early on, or just before the last byte.
    for (const rlim_t limit : {rlim_t(1024), rlim_t(size - 1)}) {
      SCOPED_TRACE(limit);
      writeBytes(dir / k.target, old);
      run = render("-q " + k.arguments, dir, limit);
      EXPECT_NE(run.exitCode, 0);
      EXPECT_EQ(run.errorText.rfind("vantrel-render: error: writing ", 0), 0u) << run.errorText;
      EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
      EXPECT_TRUE(fileBytes(dir / k.target) == old) << "the earlier file was overwritten";
      EXPECT_EQ(entries(), before); // no temporary file left behind
    }
  }
}

TEST(Render, RenderLengthIsBoundedBeforeRendering)
{
  const auto dir = scratch();
  // 44 bytes asking for 2^28 quarter notes of 16.8 s each: 4.5e9 s.
  writeBytes(dir / "huge.mid",
             header(0, 1, 1)
               + chunk("MTrk",
                       tempo(0, 0xffffff) + event(0x0fffffff, {0x90, 60, 100})
                         + event(0, {0x80, 60, 0}) + endOfTrack));
  ASSERT_EQ(fs::file_size(dir / "huge.mid"), 44u);
  // A note ending at 1 s (one tick a second), and one at 1500 s.
  writeBytes(dir / "one.mid",
             header(0, 1, 1)
               + chunk("MTrk",
                       tempo(0, 1000000) + event(0, {0x90, 60, 100}) + event(1, {0x80, 60, 0})
                         + endOfTrack));
  writeBytes(dir / "long.mid",
             header(0, 1, 1)
               + chunk("MTrk", tempo(0, 1000000) + event(1500, {0x90, 60, 100}) + endOfTrack));
  const struct {
    const char *name;
    std::string arguments;
    const char *refusal; // null: renders
  } cases[] = {
    {"4.5e9 s", "huge.mid", "the render would last 4.50"},
    {"4.5e9 s, even with a raised maximum", "-m 1e9 huge.mid", "the render would last 4.50"},
    {"1 s over a maximum of 0.5", "-m 0.5 -t 0 one.mid", "more than the maximum of 0.5 s"},
    {"the tail counts", "-m 1.5 -t 1 one.mid", "more than the maximum of 1.5 s"},
    {"1 s within 1.5", "-m 1.5 -t 0 one.mid", nullptr},
    {"past what a WAV file holds", "-r 384000 -m 1e5 -t 0 long.mid", "a WAV file cannot hold"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const auto out = dir / "out.wav";
    std::string arguments = k.arguments;
    const auto file = arguments.rfind(' ') + 1;
    arguments.replace(file, std::string::npos,
                      "\"" + (dir / arguments.substr(file)).string() + "\"");
    // The size limit only keeps a tool that ignores the bound from filling the disk.
    const auto run = render("-q -o \"" + out.string() + "\" " + arguments, dir, rlim_t(64) << 20);
    if (!k.refusal) {
      ASSERT_EQ(run.exitCode, 0) << run.errorText;
      const auto audio = readAudio(out);
      EXPECT_EQ(audio.samples.size(), size_t(2 * 48000));
      fs::remove(out);
      continue;
    }
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.errorText.rfind("vantrel-render: error: ", 0), 0u) << run.errorText;
    EXPECT_NE(run.errorText.find(k.refusal), std::string::npos) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(Render, DenseBlocksDeliverEveryNoteOffAndTheLastControllerValue)
{
  // One tick a microsecond. Within the first 512-frame block (10.7 ms at 48 kHz): 600 note-ons
  // (each of 60 pitches ten times), then their 600 note-offs, and 200 volume changes on
  // distinct frames, the last one to 42. Every note-off must arrive, or the gate never closes.
  const auto dir = scratch();
  std::string notes = tempo(0, 960);
  for (int i = 0; i < 600; ++i) notes += event(i ? 5 : 0, {0x90, 30 + i % 60, 100});
  for (int i = 0; i < 600; ++i) notes += event(i ? 5 : 1000, {0x80, 30 + i % 60, 0});
  std::string volume;
  for (int j = 0; j < 200; ++j) volume += event(j ? 30 : 2, {0xb0, 7, j == 199 ? 42 : 100});
  writeBytes(dir / "dense.mid",
             header(1, 2, 960) + chunk("MTrk", notes + endOfTrack)
               + chunk("MTrk", volume + endOfTrack));
  const auto out = dir / "dense.wav";
  const auto blob = dir / "state.bin";
  const auto run = render("-q -b 512 -t 1 -w \"" + blob.string() + "\" -o \"" + out.string()
                            + "\" \"" + (dir / "dense.mid").string() + "\"",
                          dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;

  EXPECT_NEAR(stateValue(blob, 4), 42.0 / 127.0, 1e-12);

  const auto audio = readAudio(out);
  ASSERT_EQ(audio.channels, 2);
  ASSERT_GT(audio.samples.size(), size_t(2 * 48000));
  EXPECT_GT(audio.peak(), 1e-3); // the notes sounded
  // Released, the voice falls silent within about 60 ms; a hanging note would still ring.
  double lateLevel = 0;
  for (size_t i = audio.samples.size() - size_t(2) * 24000; i < audio.samples.size(); ++i)
    lateLevel = std::max(lateLevel, double(std::fabs(audio.samples[i])));
  EXPECT_EQ(lateLevel, 0.0);
}

TEST(Render, SettingsTakeTheValueAsThePanelShowsIt)
{
  const auto dir = scratch();
  const auto blob = dir / "state.bin";
  writeBytes(dir / "empty.mid", header(0, 1, 96) + chunk("MTrk", endOfTrack));
  // The MIDI file right after a setting is the input, not another setting.
  const auto run = render("-q -t 0 -s pitchA4Hz=440 -s octave=0 -s semitone=-7 -s 6=-250"
                          " -s gain=-20 -s oscDecay=0.25 -w \""
                            + blob.string() + "\" -o \"" + (dir / "x.wav").string()
                            + "\" -n fdnFeedback=0.9 \"" + (dir / "empty.mid").string() + "\"",
                          dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  // Offsets: bypass 4 bytes, three reals of 8, then the integers octave, semitone, milli, ET, A4.
  EXPECT_EQ(stateInteger(blob, 28), 12u);                // octave 0
  EXPECT_EQ(stateInteger(blob, 32), 113u);               // semitone -7
  EXPECT_EQ(stateInteger(blob, 36), 750u);               // milli -250, by the parameter's number
  EXPECT_EQ(stateInteger(blob, 44), 340u);               // A4 at 440 Hz
  EXPECT_NEAR(stateValue(blob, 4), 40.0 / 120.0, 1e-12); // -20 dB of -60..60
  EXPECT_NEAR(stateValue(blob, 120), (20.0 * std::log10(0.25) + 80.0) / 120.0, 1e-12); // ID 19
  EXPECT_NEAR(stateValue(blob, 220), 0.9, 1e-12);
}

// The render tool and the preset compiler refuse the same settings with the same words.
TEST(Render, RefusesTheSettingsThePresetCompilerRefusesWithItsMessage)
{
  const auto dir = scratch();
  for (const char *setting :
       {"octave=99", "octave=1.5", "octave=-13", "pitchA4Hz=1001", "gain=61", "gain=loud",
        "fdnFeedback=2", "noSuchThing=1", "gain=0x10", "gain=-0x1p3", "gain=inf", "gain=nan"}) {
    SCOPED_TRACE(setting);
    std::string text = setting;
    text.replace(text.find('='), 1, " = ");
    writeBytes(dir / "p.txt", "# a preset\n" + text + "\n");
    const std::string compile = std::string("'") + VANTREL_PRESET_COMPILER + "' '"
      + (dir / "p.txt").string() + "' '" + (dir / "p.vstpreset").string() + "' Test 2> '"
      + (dir / "compiler.txt").string() + "'";
    ASSERT_NE(std::system(compile.c_str()), 0);
    std::string compilerLine = fileBytes(dir / "compiler.txt");
    const std::string where = "p.txt:2: ";
    ASSERT_NE(compilerLine.find(where), std::string::npos) << compilerLine;
    const std::string message = compilerLine.substr(compilerLine.find(where) + where.size());

    const auto run =
      render(std::string("-q -s ") + setting + " -o \"" + (dir / "x.wav").string() + "\"", dir);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errorText, "vantrel-render: error: " + message);
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
  }
}

TEST(Render, ListsEveryParameterAsThePanelShowsIt)
{
  const auto dir = scratch();
  const auto run = render("--list-parameters", dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  std::ifstream listing(dir / "stdout.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1 + Steinberg::Synth::parameterCount);
  EXPECT_EQ(lines[0], "identifier\tID\tlabel\trange\tunit\tdefault");
  EXPECT_EQ(lines[1 + 1], "gain\t1\tGain: Output [dB]\t-inf .. 60\tdB\t0");
  EXPECT_EQ(lines[1 + 4], "octave\t4\tTuning: Octave\t-12 .. 4\toct.\t0");
  EXPECT_EQ(lines[1 + 8], "pitchA4Hz\t8\tTuning: A4 [Hz]\t100 .. 1000\tHz\t440");
  EXPECT_EQ(lines[1 + 9], "pitchBend\t9\t-\t-1 .. 1\t\t0");
  EXPECT_EQ(lines[1 + 14],
            "slideType\t14\tMisc.: Slide Type\t0 .. 2 (0 Sustain, 1 Always, 2 Reset to 0)\t\t0");
  EXPECT_EQ(lines[1 + 309],
            "modEnvelopeWavetable1\t309\tEnvelope: Envelope Wave\t0 .. 1\t\t0.9921875");
  for (size_t id = 0; id < Steinberg::Synth::parameterCount; ++id)
    EXPECT_EQ(
      lines[1 + id].substr(lines[1 + id].find('\t') + 1).rfind(std::to_string(id) + "\t", 0), 0u)
      << lines[1 + id];
}

// Values from the command line are there from the first sample: a note rendered at -20 dB is
// the note at 0 dB times 0.1 throughout, with no glide from the default.
TEST(Render, CommandLineValuesHoldFromTheFirstSample)
{
  const auto dir = scratch();
  writeBytes(dir / "note.mid",
             header(0, 1, 96)
               + chunk("MTrk", event(0, {0x90, 60, 127}) + event(24, {0x80, 60, 0}) + endOfTrack));
  const std::string note = " -t 0.05 \"" + (dir / "note.mid").string() + "\"";
  ASSERT_EQ(render("-q -o \"" + (dir / "loud.wav").string() + "\"" + note, dir).exitCode, 0);
  ASSERT_EQ(
    render("-q -s gain=-20 -o \"" + (dir / "soft.wav").string() + "\"" + note, dir).exitCode, 0);
  const auto loud = readAudio(dir / "loud.wav");
  const auto soft = readAudio(dir / "soft.wav");
  ASSERT_EQ(loud.samples.size(), soft.samples.size());
  size_t compared = 0;
  for (size_t i = 0; i < std::min<size_t>(loud.samples.size(), size_t(2) * 480); ++i) { // 5 ms
    if (std::fabs(loud.samples[i]) < 1e-4f) continue;
    EXPECT_NEAR(soft.samples[i] / loud.samples[i], 0.1, 1e-3) << "sample " << i / 2;
    ++compared;
  }
  EXPECT_GT(compared, 100u);
}

// --note plays what a MIDI file of the same notes plays.
TEST(Render, NotesFromTheCommandLineSoundAsTheSameNotesFromAFile)
{
  const auto dir = scratch();
  // 96 ticks a quarter at 120 beats a minute: 48 ticks are a quarter second.
  writeBytes(dir / "two.mid",
             header(0, 1, 96)
               + chunk("MTrk",
                       event(0, {0x90, 60, 127}) + event(48, {0x80, 60, 0})
                         + event(0, {0x90, 67, 127}) + event(48, {0x80, 67, 0}) + endOfTrack));
  ASSERT_EQ(render("-q -t 0.5 -o \"" + (dir / "file.wav").string() + "\" \""
                     + (dir / "two.mid").string() + "\"",
                   dir)
              .exitCode,
            0);
  const auto run = render("-q -t 0.5 --note 60,67 --length 0.25 --velocity 1 -o \""
                            + (dir / "notes.wav").string() + "\"",
                          dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  const auto fromFile = readAudio(dir / "file.wav");
  const auto fromNotes = readAudio(dir / "notes.wav");
  EXPECT_EQ(fromNotes.samples.size(), size_t(2 * 48000));
  EXPECT_GT(fromNotes.peak(), 1e-3);
  EXPECT_EQ(fromNotes.samples, fromFile.samples);
}

// A preset folder that is there but cannot be read is named on standard error; the listing
// goes on with the other folders. One that is not there at all goes without a word.
TEST(Render, ListingPresetsNamesAFolderItCannotRead)
{
  const auto dir = scratch();
  const fs::path home = dir / "home";
  const fs::path mirelo = home / ".vst3" / "presets" / "Mirelo";
  const fs::path folder = mirelo / "Vantrel";
  const char *oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  const struct {
    const char *name;
    std::function<void()> make;
    bool named;
  } cases[] = {
    {"no folder", [] {}, false},
    {"a file in its place", [&] { writeBytes(folder, "not a folder"); }, true},
    {"a link to itself", [&] { fs::create_symlink("Vantrel", folder); }, true},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(home);
    fs::create_directories(mirelo);
    k.make();
    const auto run = render("--list-presets", dir);
    EXPECT_EQ(run.exitCode, 0) << run.errorText;
    const std::string listing = fileBytes(dir / "stdout.txt");
    EXPECT_EQ(size_t(std::count(listing.begin(), listing.end(), '\n')),
              presetFiles(VANTREL_PRESET_DIR).size()); // the build tree's
    if (k.named) {
      EXPECT_EQ(run.errorText.rfind("vantrel-render: warning: cannot read preset folder "
                                      + folder.string() + ": ",
                                    0),
                0u)
        << run.errorText;
      EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
    } else {
      EXPECT_EQ(run.errorText, "");
    }
  }
  setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
