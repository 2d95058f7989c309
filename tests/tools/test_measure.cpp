// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-measure as a user runs it: where its sound files go, what it refuses, and a help text
// that explains every figure it prints.
#include "tests/support/toolrun.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace VantrelTest;

const std::string measure = quoted(VANTREL_MEASURE_PATH);
// The first built presets, quoted for the shell.
std::string factoryPreset(size_t n)
{
  return quoted(presetFiles(VANTREL_PRESET_DIR).at(n).string());
}
std::string factoryName(size_t n) { return presetFiles(VANTREL_PRESET_DIR).at(n).stem().string(); }

TEST(Measure, RefusesASoundFileThatIsNoWavOrFlacBeforeMeasuring)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  for (const char *target : {"NAME", "./sub/x", "x.mp3"}) {
    SCOPED_TRACE(target);
    const auto run = runTool("cd " + quoted(dir.string()) + " && " + measure + " -w " + target + " "
                               + factoryPreset(0) + " " + factoryPreset(1),
                             dir, 0);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("vantrel-measure: error: ", 0), 0u) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
  std::vector<std::string> left;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
}

// With several presets each file gets the preset's name before its own extension, also when a
// folder on the way has a dot in its name.
TEST(Measure, SeveralPresetsWriteOneFileEachBesideTheName)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  fs::create_directories(dir / "sub.d");
  const auto run = runTool("cd " + quoted(dir.string()) + " && " + measure
                             + " -w ./sub.d/x.flac --write-seconds 0.5 " + factoryPreset(0) + " "
                             + factoryPreset(1),
                           dir, 0);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> written;
  for (const auto &e : fs::directory_iterator(dir / "sub.d"))
    written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(
    written,
    (std::vector<std::string>{"x-" + factoryName(0) + ".flac", "x-" + factoryName(1) + ".flac"}));
  EXPECT_EQ(lineCount(run.out), 3); // the header and a line per preset
}

// Every column of the header line is explained under "Figures:".
TEST(Measure, TheHelpExplainsEveryFigure)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const auto help = runTool(measure + " --help", dir);
  ASSERT_EQ(help.exitCode, 0) << help.err;
  const auto figuresAt = help.out.find("\nFigures:\n");
  ASSERT_NE(figuresAt, std::string::npos) << help.out;
  const std::string figures = help.out.substr(figuresAt);

  const auto run = runTool(measure + " " + factoryPreset(0), dir, 0);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream header(run.out.substr(0, run.out.find('\n')));
  std::string column;
  std::getline(header, column, '\t');
  EXPECT_EQ(column, "preset");
  int explained = 0;
  while (std::getline(header, column, '\t')) {
    EXPECT_NE(figures.find("\n  " + column + " "), std::string::npos) << column;
    ++explained;
  }
  EXPECT_GE(explained, 12);
}

} // namespace
