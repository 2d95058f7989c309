// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-render as a user runs it: real renders through the module, and the error paths.
#include <gtest/gtest.h>

#include "noteschedule.hpp"

#include <sndfile.h>
#include <smf.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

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

// Gives the running test its own empty directory, named after its suite and test, and wipes
// whatever an earlier run left there. It needs a test in progress, since the name comes from the
// current test's info. Call it once per test: a second call would delete the files already made.
fs::path scratch()
{
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(VANTREL_SCRATCH_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A file that can't be opened reads as an empty string, so callers see a failed size or content
// check rather than an exception.
std::string fileBytes(const fs::path &path)
{
  // Binary mode keeps the bytes as they are; state blobs and MIDI files must not pass through
  // newline translation.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Outcome of one run of the tool, returned by value because the next run in the same directory
// overwrites the text file behind it.
struct Run {
  // The exit status as the shell reports it; -1 when the process could not be started or waited
  // for, or did not exit normally. Checks for a plain non-zero code therefore also accept -1,
  // which is why the error tests look at the text as well.
  int exitCode;
  // The complete standard error output, final newline included; tests count its newlines to prove
  // the message is a single line.
  std::string errorText;
};

// Runs the tool through the shell. A `fileSizeLimit` (bytes) makes every write past it fail
// the way a full disk does (EFBIG instead of ENOSPC), without privileges or a special mount.
Run render(const std::string &arguments, const fs::path &dir, rlim_t fileSizeLimit = 0)
{
  // Both output streams land in the caller's directory, which must already exist or the shell's
  // redirection fails before the tool starts. Tests that list presets or parameters read
  // stdout.txt from there afterwards.
  const fs::path err = dir / "stderr.txt";
  // Leaks inside third-party libraries are not ours to report.
  const std::string command = std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=\"") + VANTREL_LSAN_SUPPRESSIONS
    + "\" \"" + VANTREL_RENDER_PATH + "\" " + arguments
    + " > \"" + (dir / "stdout.txt").string() + "\" 2> \"" + err.string() + "\"";
  // The child gets a copy of the stdio buffers, so they are emptied before the fork and no pending
  // test output can be written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The limit is set between fork and exec, so it binds the shell and the tool it starts but not
    // the test process. Zero means no limit.
    if (fileSizeLimit) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      // Writing past the limit raises SIGXFSZ, which by default kills the process. Ignoring it
      // below turns the event into an ordinary write error that the tool has to report itself.
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN); // an ignored signal stays ignored across exec
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    // Reached only if exec fails. _exit leaves without running the test program's exit handlers in
    // the forked copy; 127 is the shell's own code for a command it can't run.
    _exit(127);
  }
  int status = 0;
  // A failed fork gives -1 and short-circuits the wait, so waitpid is not called with a negative
  // pid, which would mean any child.
  if (child < 0 || waitpid(child, &status, 0) != child) return {-1, "cannot run the tool"};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileBytes(err)};
}

// A decoded sound file. Samples are interleaved, so frame i of a stereo file sits at 2 * i and 2 *
// i + 1, and a length in seconds is samples.size() / (channels * rate).
struct Audio {
  // Rate and channels stay 0 when the file can't be opened, which makes the channel checks in the
  // tests fail before the samples are used.
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;
  // Largest absolute sample over both channels, 0 for no samples. A NaN loses the comparison
  // inside std::max and leaves the running peak as it was, so a peak check can't stand in for
  // finite().
  double peak() const
  {
    double p = 0;
    for (float s : samples) p = std::max(p, double(std::fabs(s)));
    return p;
  }
  // True for an empty file too, so tests pair it with a check on the peak or the length.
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
  // libsndfile recognizes the format from the content, so the same reader serves the WAV and the
  // FLAC tests.
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  Audio a;
  if (!f) return a;
  a.rate = info.samplerate;
  a.channels = info.channels;
  // Sized in samples while the read below counts in frames; a frame holds one sample per channel.
  a.samples.resize(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(f, a.samples.data(), info.frames);
  sf_close(f);
  return a;
}

// A real entry of a saved state blob at its byte offset; NaN when the file is no full state.
double stateValue(const fs::path &blob, size_t offset)
{
  const std::string bytes = fileBytes(blob);
  // The exact size is checked first, which keeps the copy below inside the buffer for the offsets
  // used here. The NaN makes any EXPECT_NEAR on it fail, because comparisons with NaN are false.
  if (bytes.size() != 3540u) return std::nan("");
  double value = 0;
  // Entries are packed without padding, so an 8-byte real can start at offset 4. Copying the bytes
  // avoids a misaligned read through a cast pointer.
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

// Writes a one-second song through libsmf: two notes, one ended by a note-off and one by a note-on
// of velocity 0, with a volume change to 64 between them and a pitch bend at the end. Returns
// false if saving failed.
bool writeMidi(const fs::path &path)
{
  smf_t *smf = smf_new();
  smf_track_t *track = smf_track_new();
  // The track joins the song before it gets events, because turning seconds into ticks needs the
  // song's tempo and resolution.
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
  // Deleting the song also frees its track and events, so nothing else is released here.
  smf_delete(smf);
  return ok;
}

// Standard MIDI File bytes made by hand, so a test can damage exactly one thing.
std::string bigEndian(uint64_t value, int bytes)
{
  // Emits the lowest `bytes` bytes, highest first: bigEndian(96, 2) gives 00 60. Higher bits are
  // dropped without notice, so the value has to fit.
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xff));
  return out;
}

// The variable-length number of MIDI files: seven bits a byte, highest group first, with the top
// bit set on all but the last byte. For 480 the last byte is 0x60 and the remaining 3 goes in
// front as 0x83, giving 83 60. Zero gives a single 00.
std::string quantity(uint32_t value)
{
  std::string out(1, char(value & 0x7f));
  while (value >>= 7) out.insert(out.begin(), char(0x80 | (value & 0x7f)));
  return out;
}

// The length field is taken from the body and so is right by construction. Cases that need a wrong
// length build the chunk from bigEndian() instead.
std::string chunk(const std::string &type, const std::string &body)
{
  return type + bigEndian(uint32_t(body.size()), 4) + body;
}

// Writes the 14-byte header. `tracks` is only the claimed number; the caller appends the track
// chunks, so the two can be made to disagree.
std::string header(uint32_t format, uint32_t tracks, uint32_t division)
{
  return chunk("MThd", bigEndian(format, 2) + bigEndian(tracks, 2) + bigEndian(division, 2));
}

// The length is passed explicitly because the bytes start with a zero, the delta time, which would
// end an ordinary C string at once.
const std::string endOfTrack = std::string("\x00\xff\x2f\x00", 4);

// A tempo meta event with its three-byte payload. 500000 microseconds a quarter is the format's
// default of 120 beats a minute; 250000 doubles the speed.
std::string tempo(uint32_t delta, uint32_t microsecondsPerQuarter)
{
  return quantity(delta) + std::string("\xff\x51\x03", 3) + bigEndian(microsecondsPerQuarter, 3);
}

// Writes the delta time and then the bytes untouched, without asking for a status byte. That lets
// tests write running status, where {62, 80} reuses the status before it, as well as broken
// events.
std::string event(uint32_t delta, std::initializer_list<int> bytes)
{
  std::string out = quantity(delta);
  for (int b : bytes) out.push_back(char(b));
  return out;
}

void writeBytes(const fs::path &path, const std::string &bytes)
{
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before a tool is started on it. Earlier content is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

// With no MIDI file among the arguments the tool plays its demo phrase. The state saved by the
// same run shows that the gain setting reached the module and was not merely accepted on the
// command line.
TEST(Render, DemoPhraseToWavIsNonSilentAndFinite)
{
  const auto dir = scratch();
  const auto out = dir / "demo.wav";
  const auto blob = dir / "state.bin";
  const auto run = render("-q -r 44100 -b 256 -t 1 -s gain=-6 -w \"" + blob.string()
                            + "\" -o \"" + out.string() + "\"",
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
  // A loose ceiling: it allows output above full scale but catches a render whose level runs away.
  EXPECT_LT(audio.peak(), 16.0);
}

// Two renders in a row: the first takes a MIDI file and settings and saves a preset, the second
// loads that preset and saves a raw blob whose entries can be read at fixed offsets.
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
  // No rate is given, so this also pins the tool's default of 48 kHz.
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
  // 64/127 is about 0.504, while the -6 dB from the command line would have left 54/120 = 0.45, so
  // the two sources can't be confused.
  EXPECT_NEAR(stateValue(blob, 4), 64.0 / 127.0, 1e-12); // ID 1 follows the 4-byte bypass entry
  // The offset is 9 * 4 + 23 * 8 = 220 bytes. An entry added before this one, or one that changes
  // its type, moves the offset.
  EXPECT_NEAR(stateValue(blob, 220), 0.9, 1e-12); // ID 32: 9 integer and 23 real entries before
}

// Runs the tool once per case and demands a non-zero exit plus exactly one line with the tool's
// error prefix. A crash, a silent failure or a usage dump would each break one of these checks.
TEST(Render, BadInputGetsOneLineAndANonZeroExit)
{
  const auto dir = scratch();
  std::ofstream(dir / "junk.mid") << "not a midi file";
  std::ofstream(dir / "cut.mid") << "MThd\0\0\0\6\0\1";
  std::ofstream(dir / "short.bin") << "tiny";
  // Directories with the right extensions get past checks on the name, so opening, reading or
  // writing them is what has to fail.
  fs::create_directories(dir / "folder.vstpreset");
  fs::create_directories(dir / "folder.mid");
  // The leading space belongs to the string, so it can directly follow an option such as -l or -w
  // in the table.
  const std::string folder = " \"" + (dir / "folder.vstpreset").string() + "\"";
  const std::string out = " -o \"" + (dir / "x.wav").string() + "\"";
  // The name goes to SCOPED_TRACE, as the arguments alone would not say what is wrong with them.
  // Most cases append `out`, a usable output path, so the fault under test is the one the tool
  // should meet.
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
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const auto run = render("-q " + k.arguments, dir);
    EXPECT_NE(run.exitCode, 0);
    // rfind with position 0 can match only at the start, so this is a starts-with test that
    // doesn't search the rest of the text.
    EXPECT_EQ(run.errorText.rfind("vantrel-render: error: ", 0), 0u) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
  }
}

// Presets by name: the factory set from the build tree and the user's own folder, which a
// scratch HOME stands in for.
TEST(Render, PresetsByNameFromTheBuildTreeAndTheUserFolder)
{
  const auto dir = scratch();
  // Under the scratch HOME, this has to match the folder where the tool looks for the user's
  // presets.
  const fs::path user = dir / "home" / ".vst3" / "presets" / "Mirelo" / "Vantrel";
  fs::create_directories(user);
  const fs::path crash = fs::path(VANTREL_PRESET_DIR) / "Cymbals - Crash.vstpreset";
  ASSERT_TRUE(fs::exists(crash));
  // The same factory preset is copied under two names. "Mellow" is a short name found once, so it
  // can be looked up and must sound like the crash; "Crash" now exists in both sets and has to be
  // refused as ambiguous.
  fs::copy_file(crash, user / "Mine - Mellow.vstpreset");
  fs::copy_file(crash, user / "Mine - Crash.vstpreset");
  const char *oldHome = std::getenv("HOME");
  // Copied into a string at once, because setenv may invalidate the pointer that getenv returned.
  const std::string savedHome = oldHome ? oldHome : "";
  // Set in the test process itself; render() forks from it, so the tool inherits the changed HOME.
  setenv("HOME", (dir / "home").c_str(), 1);

  auto run = render("--list-presets", dir);
  EXPECT_EQ(run.exitCode, 0) << run.errorText;
  std::ifstream listing(dir / "stdout.txt");
  std::vector<std::string> names;
  // The name is the text before the first tab; a line without a tab is kept whole.
  for (std::string line; std::getline(listing, line);) names.push_back(line.substr(0, line.find('\t')));
  EXPECT_GE(names.size(), 18u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char *name : {"Cymbals - Crash", "Hats - Closed", "Mine - Mellow"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  // A full name, a unique short name in any case, and the file itself give the same sound.
  ASSERT_TRUE(writeMidi(dir / "in.mid"));
  // The low rate and the missing tail keep these four renders short. They share the same input, so
  // the preset is the one thing that could make them differ.
  const std::string shortRender = "-q -r 22050 -t 0 \"" + (dir / "in.mid").string() + "\" ";
  const auto byFile = dir / "file.wav";
  ASSERT_EQ(render(shortRender + "-l \"" + crash.string() + "\" -o \"" + byFile.string() + "\"", dir).exitCode, 0);
  for (const char *name : {"\"Cymbals - Crash\"", "\"cymbals - crash\"", "\"Mellow\""}) {
    SCOPED_TRACE(name);
    const auto out = dir / "named.wav";
    run = render(shortRender + "--preset " + std::string(name) + " -o \"" + out.string() + "\"", dir);
    ASSERT_EQ(run.exitCode, 0) << run.errorText;
    // Exact equality of the samples, without a tolerance: however the preset is found, the same
    // state must give the same render.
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
    // The refusal has to name its reason; a non-zero exit alone could come from an unrelated
    // error.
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
  // The demo is expected to be normalized to a peak of -1 dB, which is a largest sample of about
  // 0.891.
  EXPECT_NEAR(20.0 * std::log10(audio.peak()), -1.0, 0.01);
  const size_t frames = audio.samples.size() / 2;
  // Guards the loop below, which reads the first 12 seconds without checking the length again.
  ASSERT_GT(frames, size_t(12 * 48000));
  const size_t window = 4800; // 100 ms
  double quietest = 0;
  // Goes through 120 adjoining windows of 4800 frames. Anything after 12 seconds is left out, so a
  // fade at the end doesn't count as a gap.
  for (size_t at = 0; at + window <= size_t(12 * 48000); at += window) {
    double sum = 0;
    // Only the left channel is summed, as index 2 * i picks the first sample of each frame.
    for (size_t i = at; i < at + window; ++i) sum += double(audio.samples[2 * i]) * audio.samples[2 * i];
    // Mean square in dB. The tiny addend keeps the logarithm finite: a fully silent window gives
    // -300 dB instead of minus infinity.
    const double db = 10.0 * std::log10(sum / double(window) + 1e-30);
    // The first window sets the minimum. Starting from the initial 0 would hide a phrase whose
    // quietest window lies above 0 dB.
    quietest = at == 0 ? db : std::min(quietest, db);
  }
  EXPECT_GT(quietest, -50.0) << "a gap in the phrase";
}

// Feeds each damaged file to the parser directly and then to the tool, so the parser's refusal and
// the way the tool reports it are both held to one line.
TEST(Render, DamagedMidiFilesAreRefusedWithOneLine)
{
  const auto dir = scratch();
  const std::string notes
    = event(0, {0x90, 60, 100}) + event(96, {0x80, 60, 0}) + endOfTrack; // 12 bytes
  const std::string track = chunk("MTrk", notes);
  // An intact file that the cut cases shorten. Two-track headers elsewhere in the table serve the
  // cases where a second chunk is missing or misread.
  const std::string file = header(0, 1, 96) + track;
  // Cases that lie about the track length use the 12 bytes of `notes`: a claimed 20 reaches into
  // the next chunk, and a claimed 10 stops halfway through the end-of-track event. In the SMPTE
  // case the high byte of the division is the negated frame rate, so 0x100 - 23 stands for 23
  // frames, which the format doesn't define.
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
    {"running status with no status", header(0, 1, 96) + chunk("MTrk", event(0, {60, 100}) + endOfTrack)},
    {"delta time of five bytes",
     header(0, 1, 96) + chunk("MTrk", "\x81\x81\x81\x81\x01" + notes)},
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
    // Removed before each case, so the check at the end speaks about this run and not an earlier
    // one.
    fs::remove(out);
    std::vector<Vantrel::Render::TimedEvent> events;
    std::string error;
    EXPECT_FALSE(Vantrel::Render::parseMidi(reinterpret_cast<const unsigned char *>(k.bytes.data()),
                                            k.bytes.size(), events, error));
    // Events read before the damage was found must not be handed out; a refusal leaves the list
    // empty.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    writeBytes(dir / "in.mid", k.bytes);
    const auto run = render("-q -o \"" + out.string() + "\" \"" + (dir / "in.mid").string() + "\"", dir);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.errorText.rfind("vantrel-render: error: damaged MIDI file ", 0), 0u) << run.errorText;
    EXPECT_EQ(std::count(run.errorText.begin(), run.errorText.end(), '\n'), 1) << run.errorText;
    EXPECT_FALSE(fs::exists(out));
  }
}

// The counterpart of the damage test: unusual but legal files must parse, and the time of the
// note-off shows whether the tick length was worked out correctly.
TEST(Render, MidiReaderAcceptsWhatTheFormatAllows)
{
  // Note on at 0, off at 96 ticks: half a second at 96 ticks a quarter and 120 beats a minute.
  const std::string notes = event(0, {0x90, 60, 100}) + event(96, {0x80, 60, 0});
  // 25 frames of 40 ticks make 1000 ticks a second, so 96 ticks last 0.096 s. A rate byte of 29
  // means 30000/1001 frames, giving 96 * 1001 / 300000 = 0.32032 s. With the tempo change at tick
  // 48 in the other track, the first 48 ticks take 0.25 s at the default tempo and the other 48
  // take 0.5 s at one second a quarter.
  const struct {
    const char *name;
    std::string bytes;
    double lastSecond;
  } cases[] = {
    {"no end-of-track event", header(0, 1, 96) + chunk("MTrk", notes), 0.5},
    {"unknown chunk skipped", header(0, 1, 96) + chunk("XFIH", "abc") + chunk("MTrk", notes + endOfTrack), 0.5},
    {"longer header", "MThd" + bigEndian(8, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(96, 2)
       + bigEndian(0, 2) + chunk("MTrk", notes + endOfTrack), 0.5},
    {"padding after the end of track", header(0, 1, 96) + chunk("MTrk", notes + endOfTrack + "\0\0"), 0.5},
    {"SMPTE time, 25 frames of 40 ticks", header(0, 1, (0x100 - 25) << 8 | 40) + chunk("MTrk", notes + endOfTrack), 0.096},
    {"SMPTE time, 29.97 frames of 10 ticks", header(0, 1, (0x100 - 29) << 8 | 10) + chunk("MTrk", notes + endOfTrack), 96 * 1001.0 / 300000},
    {"tempo ignored in SMPTE time", header(0, 1, (0x100 - 25) << 8 | 40) + chunk("MTrk", tempo(0, 100000) + notes + endOfTrack), 0.096},
    {"tempo in another track", header(1, 2, 96) + chunk("MTrk", tempo(48, 1000000) + endOfTrack)
       + chunk("MTrk", notes + endOfTrack), 0.25 + 0.5},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Vantrel::Render::TimedEvent> events;
    std::string error;
    ASSERT_TRUE(Vantrel::Render::parseMidi(reinterpret_cast<const unsigned char *>(k.bytes.data()),
                                           k.bytes.size(), events, error)) << error;
    // Two events exactly: tempo and end-of-track events steer the timing but must not show up in
    // the list.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Vantrel::Render::TimedEvent::Kind::noteOn);
    EXPECT_EQ(events[1].kind, Vantrel::Render::TimedEvent::Kind::noteOff);
    EXPECT_EQ(events[0].timeSecond, 0.0);
    EXPECT_NEAR(events[1].timeSecond, k.lastSecond, 1e-12);
  }
}

// Uses libsmf as an independent reference: the same file goes through both readers, and the
// resulting event lists must match in order, time and value.
TEST(Render, MidiReaderAgreesWithLibsmf)
{
  // Two tracks: tempo changes in the first; running status, a zero-velocity note-on, a
  // controller, pitch bend, another channel, system exclusive and a meta text in the second.
  const auto dir = scratch();
  // The changes fall at ticks 0, 480 and 960, so with 480 ticks a quarter the first quarter lasts
  // 0.4 s, the second 0.6 s and later ones 0.25 s. They sit in a track of their own, which makes
  // the reader apply one track's tempo to another.
  const std::string tempos = tempo(0, 400000) + tempo(480, 600000) + tempo(480, 250000) + endOfTrack;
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
  // libsmf merges the tracks and returns events in time order with their seconds filled in, which
  // is the order expected of our reader too.
  while (smf_event_t *e = smf_get_next_event(smf)) {
    // Drops meta events and anything shorter than a three-byte channel message. The system
    // exclusive event may be long enough to pass, but its status matches no case in the switch and
    // is dropped there.
    if (smf_event_is_metadata(e) || e->midi_buffer_length < 3) continue;
    const unsigned char *m = e->midi_buffer;
    const int channel = m[0] & 0x0f;
    switch (m[0] & 0xf0) {
      case 0x90:
        // A note-on with velocity 0 is a note-off by the MIDI standard, so the reference list
        // records it as one with value 0.
        if (m[2]) theirs.push_back({e->time_seconds, Kind::noteOn, channel, m[1], m[2] / 127.0});
        else theirs.push_back({e->time_seconds, Kind::noteOff, channel, m[1], 0.0});
        break;
      case 0x80: theirs.push_back({e->time_seconds, Kind::noteOff, channel, m[1], 0.0}); break;
      case 0xb0: theirs.push_back({e->time_seconds, Kind::controller, channel, m[1], m[2] / 127.0}); break;
      // The bend is a 14-bit number with the low seven bits first: bytes 0 and 96 give 96 * 128 =
      // 12288, or about 0.75 of 16383.
      case 0xe0: theirs.push_back({e->time_seconds, Kind::pitchBend, channel, 0, ((m[2] << 7) | m[1]) / 16383.0}); break;
    }
  }
  smf_delete(smf);

  // Ten channel messages are in the track. The fixed number catches both readers dropping the same
  // event, and the size comparison after it makes the indexing below valid.
  ASSERT_EQ(ours.size(), 10u);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(ours[i].timeSecond, theirs[i].timeSecond, 1e-9);
    EXPECT_EQ(ours[i].kind, theirs[i].kind);
    EXPECT_EQ(ours[i].channel, theirs[i].channel);
    EXPECT_EQ(ours[i].number, theirs[i].number);
    // Values are compared exactly, so both sides have to divide the same integers by the same 127
    // or 16383.
    EXPECT_EQ(ours[i].value, theirs[i].value);
  }
  EXPECT_NEAR(ours.back().timeSecond, 1.75, 1e-9); // 0.4 + 0.6 s, then 1440 ticks at 0.25 s
}

// First runs each command without a limit to learn the size of its output, then repeats it with
// limits below that size. A failed run has to report the write, keep the old content byte for byte
// and leave no extra file.
TEST(Render, AFailedWriteLeavesTheOldFileAndNoPartialOne)
{
  const auto dir = scratch();
  writeBytes(dir / "empty.mid", header(0, 1, 96) + chunk("MTrk", endOfTrack));
  // A quarter-second note and as much tail: half a second of sound.
  writeBytes(dir / "short.mid", header(0, 1, 96) + chunk("MTrk", event(0, {0x90, 60, 100})
                                                                    + event(48, {0x80, 60, 0}) + endOfTrack));
  // Created up front because the state cases render to it; otherwise it would turn up as a new
  // name when the directory is compared before and after.
  writeBytes(dir / "x.wav", "");
  // No notes and no tail leave hardly any audio to write, so in the state cases the size limit
  // bears on the state file instead of the sound file.
  const std::string empty = " -t 0 \"" + (dir / "empty.mid").string() + "\"";
  const std::string note = " -t 0.25 \"" + (dir / "short.mid").string() + "\"";
  // `target` is the file that must survive, relative to the scratch directory, and `arguments` the
  // command that tries to replace it.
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
     "-o \"" + (dir / "x.wav").string() + "\" -w \"" + (dir / "state.vstpreset").string() + "\"" + empty},
  };
  const std::string old = "the user's earlier file";
  // Lists the directory in sorted order, since the iteration order is unspecified. Text files are
  // left out because render() creates its own stdout.txt and stderr.txt there.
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
    // Taken after the old file is in place, so a successful replacement and a failed one must both
    // give exactly these names.
    const auto before = entries();
    auto run = render("-q " + k.arguments, dir);
    ASSERT_EQ(run.exitCode, 0) << run.errorText;
    const auto size = fs::file_size(dir / k.target);
    // The new file is longer than the old text, so it has visibly been replaced, and a limit of
    // size - 1 really does cut off its last byte.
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
      // Compared inside EXPECT_TRUE, so a failure prints the short message and not the binary
      // content of both files.
      EXPECT_TRUE(fileBytes(dir / k.target) == old) << "the earlier file was overwritten";
      EXPECT_EQ(entries(), before); // no temporary file left behind
    }
  }
}

// Shows that the length is checked against the maximum, tail included, and against what the output
// format can store. A refusal must leave no output file.
TEST(Render, RenderLengthIsBoundedBeforeRendering)
{
  const auto dir = scratch();
  // 44 bytes asking for 2^28 quarter notes of 16.8 s each: 4.5e9 s.
  writeBytes(dir / "huge.mid",
             header(0, 1, 1)
               + chunk("MTrk", tempo(0, 0xffffff) + event(0x0fffffff, {0x90, 60, 100})
                                 + event(0, {0x80, 60, 0}) + endOfTrack));
  // Confirms that the huge request really comes from a tiny file: 14 header bytes, 8 of chunk
  // header and 22 of events.
  ASSERT_EQ(fs::file_size(dir / "huge.mid"), 44u);
  // A note ending at 1 s (one tick a second), and one at 1500 s.
  writeBytes(dir / "one.mid", header(0, 1, 1)
                                + chunk("MTrk", tempo(0, 1000000) + event(0, {0x90, 60, 100})
                                                  + event(1, {0x80, 60, 0}) + endOfTrack));
  writeBytes(dir / "long.mid", header(0, 1, 1)
                                 + chunk("MTrk", tempo(0, 1000000) + event(1500, {0x90, 60, 100})
                                                   + endOfTrack));
  // Each argument string ends with the bare name of its MIDI file, which the loop replaces by a
  // quoted full path. In the last case -m 1e5 lifts the length bound out of the way: 1500 s of
  // stereo at 384 kHz is 1.152e9 samples, so the refusal comes from the WAV format's 32-bit sizes.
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
    // Finds the start of the last word. Without a space rfind gives npos, and adding 1 wraps to 0,
    // so "huge.mid" alone is handled too.
    const auto file = arguments.rfind(' ') + 1;
    arguments.replace(file, std::string::npos, "\"" + (dir / arguments.substr(file)).string() + "\"");
    // The size limit only keeps a tool that ignores the bound from filling the disk.
    const auto run = render("-q -o \"" + out.string() + "\" " + arguments, dir, rlim_t(64) << 20);
    if (!k.refusal) {
      ASSERT_EQ(run.exitCode, 0) << run.errorText;
      const auto audio = readAudio(out);
      // One second at the default 48 kHz in stereo, with no tail added: the render ends with the
      // note.
      EXPECT_EQ(audio.samples.size(), size_t(2 * 48000));
      // The accepted render is deleted so that the following refused case can check that no file
      // exists.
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
  // A quarter of 960 microseconds divided into 960 ticks gives the one-microsecond tick.
  std::string notes = tempo(0, 960);
  for (int i = 0; i < 600; ++i) notes += event(i ? 5 : 0, {0x90, 30 + i % 60, 100});
  // The note-ons end at tick 2995. The first note-off follows 1000 ticks later and the last one
  // falls at 6990, about 7 ms, which is still inside the block.
  for (int i = 0; i < 600; ++i) notes += event(i ? 5 : 1000, {0x80, 30 + i % 60, 0});
  std::string volume;
  // Steps of 30 microseconds are longer than a frame at 48 kHz (20.8), so no two changes share a
  // frame. The last one comes at tick 5972.
  for (int j = 0; j < 200; ++j) volume += event(j ? 30 : 2, {0xb0, 7, j == 199 ? 42 : 100});
  writeBytes(dir / "dense.mid", header(1, 2, 960) + chunk("MTrk", notes + endOfTrack)
                                  + chunk("MTrk", volume + endOfTrack));
  const auto out = dir / "dense.wav";
  const auto blob = dir / "state.bin";
  const auto run = render("-q -b 512 -t 1 -w \"" + blob.string() + "\" -o \"" + out.string()
                            + "\" \"" + (dir / "dense.mid").string() + "\"",
                          dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;

  // The value 100 sent 199 times before would leave 100/127, so this shows that the final change
  // was not lost in the crowded block.
  EXPECT_NEAR(stateValue(blob, 4), 42.0 / 127.0, 1e-12);

  const auto audio = readAudio(out);
  ASSERT_EQ(audio.channels, 2);
  // Also keeps the start index of the loop below from wrapping around, as it subtracts 48000
  // samples from the size.
  ASSERT_GT(audio.samples.size(), size_t(2 * 48000));
  EXPECT_GT(audio.peak(), 1e-3); // the notes sounded
  // Released, the voice falls silent within about 60 ms; a hanging note would still ring.
  double lateLevel = 0;
  // Looks at the last 24000 frames, half a second, which lie wholly inside the one-second tail.
  for (size_t i = audio.samples.size() - 2 * 24000; i < audio.samples.size(); ++i)
    lateLevel = std::max(lateLevel, double(std::fabs(audio.samples[i])));
  EXPECT_EQ(lateLevel, 0.0);
}

} // namespace

namespace {

// A raw integer entry of a saved state blob; ~0u when the file is no full state.
uint32_t stateInteger(const fs::path &blob, size_t offset)
{
  const std::string bytes = fileBytes(blob);
  // As in stateValue(), a wrong size is turned into a value that no expected entry equals, so the
  // comparison in the test fails.
  if (bytes.size() != 3540u) return ~0u;
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

// Gives settings in panel units and reads back what the state stores: integers as steps above the
// parameter's minimum, reals as a normalized 0 to 1. An input without notes keeps controllers from
// changing them on the way.
TEST(Render, SettingsTakeTheValueAsThePanelShowsIt)
{
  const auto dir = scratch();
  const auto blob = dir / "state.bin";
  writeBytes(dir / "empty.mid", header(0, 1, 96) + chunk("MTrk", endOfTrack));
  const auto run = render("-q -t 0 -s pitchA4Hz=440 -s octave=0 -s semitone=-7 -s 6=-250"
                          " -s gain=-20 -s oscDecay=0.25 -n fdnFeedback=0.9 -w \""
                            + blob.string() + "\" -o \"" + (dir / "x.wav").string() + "\" \""
                            + (dir / "empty.mid").string() + "\"",
                          dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  // Offsets: bypass 4 bytes, three reals of 8, then the integers octave, semitone, milli, ET, A4.
  EXPECT_EQ(stateInteger(blob, 28), 12u);  // octave 0
  // Stored as 120 above the shown value: -7 + 120 = 113.
  EXPECT_EQ(stateInteger(blob, 32), 113u); // semitone -7
  // Stored as 1000 above the shown value: -250 + 1000 = 750.
  EXPECT_EQ(stateInteger(blob, 36), 750u); // milli -250, by the parameter's number
  // The range starts at 100 Hz, so 440 is stored as 340. The offset skips the ET entry at 40.
  EXPECT_EQ(stateInteger(blob, 44), 340u); // A4 at 440 Hz
  EXPECT_NEAR(stateValue(blob, 4), 40.0 / 120.0, 1e-12); // -20 dB of -60..60
  // The decay is stored on a dB scale from -80 to 40: 0.25 is about -12.04 dB, and (-12.04 + 80) /
  // 120 is about 0.566.
  EXPECT_NEAR(stateValue(blob, 120), (20.0 * std::log10(0.25) + 80.0) / 120.0, 1e-12); // ID 19
  EXPECT_NEAR(stateValue(blob, 220), 0.9, 1e-12);
}

// The render tool and the preset compiler refuse the same settings with the same words.
TEST(Render, RefusesTheSettingsThePresetCompilerRefusesWithItsMessage)
{
  const auto dir = scratch();
  // Covers integers out of range and with a fraction, a real above its maximum, text in place of a
  // number, and a name that doesn't exist.
  for (const char *setting : {"octave=99", "octave=1.5", "octave=-13", "pitchA4Hz=1001",
                              "gain=61", "gain=loud", "fdnFeedback=2", "noSuchThing=1"}) {
    SCOPED_TRACE(setting);
    std::string text = setting;
    // The preset source gets spaces around the equals sign, while the command line keeps the
    // compact form.
    text.replace(text.find('='), 1, " = ");
    writeBytes(dir / "p.txt", "# a preset\n" + text + "\n");
    const std::string compile = std::string("'") + VANTREL_PRESET_COMPILER + "' '"
                                + (dir / "p.txt").string() + "' '" + (dir / "p.vstpreset").string()
                                + "' Test 2> '" + (dir / "compiler.txt").string() + "'";
    ASSERT_NE(std::system(compile.c_str()), 0);
    std::string compilerLine = fileBytes(dir / "compiler.txt");
    const std::string where = "p.txt:2: ";
    ASSERT_NE(compilerLine.find(where), std::string::npos) << compilerLine;
    // Takes everything after the position, newline included, so the equality below also proves
    // that both tools print nothing further.
    const std::string message = compilerLine.substr(compilerLine.find(where) + where.size());

    const auto run = render(std::string("-q -s ") + setting + " -o \"" + (dir / "x.wav").string() + "\"", dir);
    // The exact code is pinned here, where the other error tests accept any non-zero exit.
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
  ASSERT_EQ(lines.size(), 450u);
  EXPECT_EQ(lines[0], "identifier\tID\tlabel\trange\tunit\tdefault");
  EXPECT_EQ(lines[1 + 1], "gain\t1\tGain: Output [dB]\t-inf .. 60\tdB\t0");
  EXPECT_EQ(lines[1 + 4], "octave\t4\tTuning: Octave\t-12 .. 4\toct.\t0");
  EXPECT_EQ(lines[1 + 8], "pitchA4Hz\t8\tTuning: A4 [Hz]\t100 .. 1000\tHz\t440");
  EXPECT_EQ(lines[1 + 9], "pitchBend\t9\t-\t-1 .. 1\t\t0");
  EXPECT_EQ(lines[1 + 14],
            "slideType\t14\tMisc.: Slide Type\t0 .. 2 (0 Sustain, 1 Always, 2 Reset to 0)\t\t0");
  EXPECT_EQ(lines[1 + 309], "modEnvelopeWavetable1\t309\tEnvelope: Envelope Wave\t0 .. 1\t\t0.9921875");
  // Compares the second column of each line with its position. The tab after the number is part of
  // the match, so 4 is not mistaken for 44.
  for (size_t id = 0; id < 449; ++id)
    EXPECT_EQ(lines[1 + id].substr(lines[1 + id].find('\t') + 1).rfind(std::to_string(id) + "\t", 0), 0u)
      << lines[1 + id];
}

// Values from the command line are there from the first sample: a note rendered at -20 dB is
// the note at 0 dB times 0.1 throughout, with no glide from the default.
TEST(Render, CommandLineValuesHoldFromTheFirstSample)
{
  const auto dir = scratch();
  writeBytes(dir / "note.mid", header(0, 1, 96) + chunk("MTrk", event(0, {0x90, 60, 127})
                                                                  + event(24, {0x80, 60, 0}) + endOfTrack));
  const std::string note = " -t 0.05 \"" + (dir / "note.mid").string() + "\"";
  ASSERT_EQ(render("-q -o \"" + (dir / "loud.wav").string() + "\"" + note, dir).exitCode, 0);
  ASSERT_EQ(render("-q -s gain=-20 -o \"" + (dir / "soft.wav").string() + "\"" + note, dir).exitCode, 0);
  const auto loud = readAudio(dir / "loud.wav");
  const auto soft = readAudio(dir / "soft.wav");
  ASSERT_EQ(loud.samples.size(), soft.samples.size());
  size_t compared = 0;
  // Covers the first 480 frames of both channels, the stretch where a glide would show; the index
  // counts interleaved samples.
  for (size_t i = 0; i < std::min<size_t>(loud.samples.size(), 2 * 480); ++i) { // 5 ms
    // Near zero the quotient is dominated by rounding, so these samples are skipped.
    if (std::fabs(loud.samples[i]) < 1e-4f) continue;
    EXPECT_NEAR(soft.samples[i] / loud.samples[i], 0.1, 1e-3) << "sample " << i / 2;
    ++compared;
  }
  // Makes sure the loop really compared something: a silent render would skip every sample and
  // pass unnoticed.
  EXPECT_GT(compared, 100u);
}

// --note plays what a MIDI file of the same notes plays.
TEST(Render, NotesFromTheCommandLineSoundAsTheSameNotesFromAFile)
{
  const auto dir = scratch();
  // 96 ticks a quarter at 120 beats a minute: 48 ticks are a quarter second.
  writeBytes(dir / "two.mid",
             header(0, 1, 96)
               + chunk("MTrk", event(0, {0x90, 60, 127}) + event(48, {0x80, 60, 0})
                                 + event(0, {0x90, 67, 127}) + event(48, {0x80, 67, 0}) + endOfTrack));
  ASSERT_EQ(render("-q -t 0.5 -o \"" + (dir / "file.wav").string() + "\" \"" + (dir / "two.mid").string() + "\"", dir).exitCode, 0);
  const auto run = render("-q -t 0.5 --note 60,67 --length 0.25 --velocity 1 -o \"" + (dir / "notes.wav").string() + "\"", dir);
  ASSERT_EQ(run.exitCode, 0) << run.errorText;
  const auto fromFile = readAudio(dir / "file.wav");
  const auto fromNotes = readAudio(dir / "notes.wav");
  // Two notes of 0.25 s plus a tail of 0.5 s make one second, so the notes are played in turn and
  // not as a chord.
  EXPECT_EQ(fromNotes.samples.size(), size_t(2 * 48000));
  // Two silent renders would be equal too, so the sound itself is checked before the comparison.
  EXPECT_GT(fromNotes.peak(), 1e-3);
  EXPECT_EQ(fromNotes.samples, fromFile.samples);
}

} // namespace
