// SPDX-License-Identifier: GPL-3.0-or-later
// The tools that read and write preset sources, run as a user runs them: whatever goes wrong,
// every file stays as it was, a source is read only up to its bound, and what the sound check
// writes into a source reads back.
#include "tests/support/toolrun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace VantrelTest;

const std::string prefix = "vantrel-preset: error: ";

// The files of a folder, each with its bytes, the tool's two logs left out.
std::vector<std::pair<std::string, std::string>> contents(const fs::path &dir)
{
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto &e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (name == "stdout.txt" || name == "stderr.txt") continue;
    files.emplace_back(name, e.is_regular_file() ? fileBytes(e.path()) : "(folder)");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One line of plain characters: no control character, no byte of a binary file.
bool plainLine(const std::string &text)
{
  if (text.empty() || text.back() != '\n') return false;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f) return false;
  }
  return true;
}

TEST(PresetCompiler, AFailedCompileLeavesEveryFileAsItWas)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const std::string compiler = quoted(VANTREL_PRESET_COMPILER);
  const std::string source = "# Mine: a lower crash.\noctave = -1\n";
  struct Case {
    const char *name;
    std::function<void()> setUp; // in `dir`, beside mine.txt
    std::string arguments;       // run in `dir`
    const char *message;
  };
  const Case cases[] = {
    // The preset compiled from mine.txt as the source: its first line is binary.
    {"the arguments swapped",
     [&] {
       ASSERT_EQ(runTool(compiler + " " + quoted((dir / "mine.txt").string()) + " "
                           + quoted((dir / "Metal - Mine.vstpreset").string()) + " Metal",
                         dir)
                   .exitCode,
                 0);
     },
     "'Metal - Mine.vstpreset' mine.txt Metal",
     "Metal - Mine.vstpreset:1: unknown parameter 'VST3\\x01\\x00"},
    {"a typo in the source of an earlier preset",
     [&] {
       writeBytes(dir / "Metal - Mine.vstpreset", "the preset compiled before");
       writeBytes(dir / "mine.txt", "# Mine: a lower crash.\noctave = -1x\n");
     },
     "mine.txt 'Metal - Mine.vstpreset' Metal", "mine.txt:2: '-1x' is not a number"},
    {"an empty folder as the output", [&] { fs::create_directory(dir / "Empty"); },
     "mine.txt Empty Metal", "Empty: it is a directory"},
    {"the source as the output", [] {}, "mine.txt mine.txt Metal", "is the source itself"},
    {"the source as ./ the output", [] {}, "mine.txt ./mine.txt Metal", "is the source itself"},
    {"a link to the source as the output",
     [&] { fs::create_symlink("mine.txt", dir / "link.vstpreset"); },
     "mine.txt link.vstpreset Metal", "is the source itself"},
    {"the source through a link as the output",
     [&] { fs::create_symlink("mine.txt", dir / "link.txt"); }, "link.txt mine.txt Metal",
     "is the source itself"},
    {"a hard link to the source as the output",
     [&] { fs::create_hard_link(dir / "mine.txt", dir / "same.vstpreset"); },
     "mine.txt same.vstpreset Metal", "is the source itself"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    writeBytes(dir / "mine.txt", source);
    c.setUp();
    const auto before = contents(dir);
    const auto run =
      runTool("cd " + quoted(dir.string()) + " && " + compiler + " " + c.arguments, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(plainLine(run.err)) << run.err;
    EXPECT_EQ(contents(dir), before);
  }
}

// A source is read up to 1 MiB: a larger file, or a device that never ends, is refused at once.
TEST(PresetTools, ASourceIsReadOnlyUpToItsBound)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  std::string large = "# A bell with a long story.\n";
  while (large.size() <= (size_t(1) << 20)) large += "# " + std::string(77, 'x') + "\n";
  writeBytes(dir / "large.txt", large + "class: metal\noctave = -1\n");
  std::vector<std::string> sources = {"large.txt"};
#ifndef VANTREL_SANITIZED
  // A bound on the address space too, so that a tool that reads it all fails soon.
  sources.push_back("/dev/zero");
  const std::string limit = "ulimit -v 1048576 && ";
#else
  const std::string limit;
#endif
  for (const auto &source : sources) {
    SCOPED_TRACE(source);
    const std::vector<std::pair<std::string, std::string>> tools = {
      {"vantrel-preset", quoted(VANTREL_PRESET_COMPILER) + " " + source + " out.vstpreset Test"},
      {"vantrel-soundcheck", quoted(VANTREL_SOUNDCHECK_PATH) + " -q " + source},
    };
    for (const auto &[name, command] : tools) {
      SCOPED_TRACE(name);
      const auto run = runTool("cd " + quoted(dir.string()) + " && " + limit + command, dir);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, name + ": error: " + source + " is larger than 1048576 bytes\n");
      EXPECT_FALSE(fs::exists(dir / "out.vstpreset"));
    }
  }
}

std::string withoutFigures(const std::string &text)
{
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line))
    if (line.rfind("at ", 0) != 0) out += line + "\n";
  return out;
}

// --update writes a sound's measured figures into its source only when the sound meets its rules
// and the source reads back; otherwise it writes nothing and says why in one line.
TEST(SoundCheck, UpdateWritesOnlyASourceThatReadsBack)
{
#ifdef VANTREL_THREAD_SANITIZED
  GTEST_SKIP() << "measures the sound at length; the plain and ASan builds run it";
#endif
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const std::string factory =
    withoutFigures(fileBytes(fs::path(VANTREL_SOURCE_PRESET_DIR) / "Cymbals" / "Crash.txt"));
  ASSERT_NE(factory.find("class: cymbal\n"), std::string::npos);
  std::string asHat = factory;
  asHat.replace(asHat.find("class: cymbal"), 13, "class: hat");
  struct Case {
    const char *name;
    std::string source;
    const char *why;
  };
  const Case refused[] = {
    // Silence: T60 0 s, centroid 0 Hz, loudness -inf LUFS.
    {"silent", "# Nothing.\nclass: cymbal\ngain = -inf\n", "rules fail"},
    // 45 LUFS: more than a source can state.
    {"loud", "# Far too loud.\nclass: cymbal\ngain = 60\n", "rules fail"},
    // A crash held to the rules of a closed hat: its figures are fine, its rules fail.
    {"a crash as a hat", asHat, "rules fail"},
  };
  const std::string check = quoted(VANTREL_SOUNDCHECK_PATH) + " -q --update ";
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    writeBytes(dir / "Sound.txt", c.source);
    const auto run = runTool(check + quoted((dir / "Sound.txt").string()), dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("vantrel-soundcheck: error: " + (dir / "Sound.txt").string()
                              + " is not updated: ",
                            0),
              0u)
      << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(fileBytes(dir / "Sound.txt"), c.source);
  }

  // A sound that meets its rules gets its figures, and the compiler reads the source after.
  writeBytes(dir / "Crash.txt", factory);
  const auto run = runTool(check + quoted((dir / "Crash.txt").string()), dir);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::string updated = fileBytes(dir / "Crash.txt");
  for (const char *note : {"\nat 36: T60 ", "\nat 60: T60 ", "\nat 84: T60 "})
    EXPECT_NE(updated.find(note), std::string::npos) << updated;
  EXPECT_EQ(withoutFigures(updated), factory);
  const auto compiled =
    runTool(quoted(VANTREL_PRESET_COMPILER) + " " + quoted((dir / "Crash.txt").string()) + " "
              + quoted((dir / "Crash.vstpreset").string()) + " Cymbals",
            dir);
  EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
}

// Rule 1 holds a sound within 3 LU of the set's median loudness: a source outside it fails the
// run and is not updated, the others are.
TEST(SoundCheck, UpdateLeavesASoundOutOfTheSetsLoudness)
{
#ifdef VANTREL_THREAD_SANITIZED
  GTEST_SKIP() << "measures the sound at length; the plain and ASan builds run it";
#endif
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const std::string factory =
    withoutFigures(fileBytes(fs::path(VANTREL_SOURCE_PRESET_DIR) / "Cymbals" / "Crash.txt"));
  // 12 dB below the factory sound.
  std::string quiet = factory;
  const auto at = quiet.find("\noscGain = ");
  ASSERT_NE(at, std::string::npos);
  const auto end = quiet.find('\n', at + 1);
  const double level = std::stod(quiet.substr(at + 11, end - at - 11));
  quiet.replace(at, end - at, "\noscGain = " + std::to_string(int(std::floor(level)) - 12));
  writeBytes(dir / "Crash.txt", factory);
  writeBytes(dir / "Again.txt", factory);
  writeBytes(dir / "Quiet.txt", quiet);
  const auto run = runTool(
    quoted(VANTREL_SOUNDCHECK_PATH) + " -q --update " + quoted((dir / "Crash.txt").string()) + " "
      + quoted((dir / "Quiet.txt").string()) + " " + quoted((dir / "Again.txt").string()),
    dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("  FAIL rule 1: " + dir.filename().string() + " - Quiet at "),
            std::string::npos)
    << run.out;
  EXPECT_EQ(run.err,
            "vantrel-soundcheck: error: " + (dir / "Quiet.txt").string()
              + " is not updated: its loudness at 60 lies more than 3 LU from the set's "
                "median\n");
  EXPECT_EQ(fileBytes(dir / "Quiet.txt"), quiet);
  for (const char *name : {"Crash.txt", "Again.txt"}) {
    const std::string updated = fileBytes(dir / name);
    EXPECT_NE(updated.find("\nat 60: T60 "), std::string::npos) << name;
    EXPECT_EQ(withoutFigures(updated), factory) << name;
  }
}

} // namespace
