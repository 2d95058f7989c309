// SPDX-License-Identifier: GPL-3.0-or-later
// The tools speak alike: --help and --version on standard output with exit code 0, a bad
// command line as one "<tool>: error: ..." line with exit code 2, a failure as one such line
// with exit code 1.
#include "tests/support/toolrun.hpp"

#include "versionnumber.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace VantrelTest;

// Puts every listed tool through one sequence of runs: help, version, two unknown options, then
// arguments that parse but cannot succeed. The list pairs each tool's name, which its output must
// carry, with its path and those failing arguments, so a new tool needs only a new entry.
struct Tool {
  std::string name;
  std::string path;
  std::string failing; // arguments that make it fail (exit code 1)
};

std::vector<Tool> tools(const fs::path &dir)
{
  // Nothing here creates this path, so a tool told to read it has no input.
  const std::string nowhere = quoted((dir / "nowhere").string());
  const std::string out = quoted((dir / "out.wav").string());
  // Most entries fail on the missing input; vantrel-paramdoc is given an output file whose parent
  // folders are not created here.
  std::vector<Tool> list = {
    {"vantrel-render", VANTREL_RENDER_PATH, "-q -l " + nowhere + " -o " + out},
    {"vantrel-measure", VANTREL_MEASURE_PATH, nowhere},
    {"vantrel-demo", VANTREL_DEMO_PATH, "-p " + nowhere + " -o " + out},
    {"vantrel-preset", VANTREL_PRESET_COMPILER,
     nowhere + " " + quoted((dir / "x.vstpreset").string()) + " Test"},
    {"vantrel-moduleinfo", VANTREL_MODULEINFO_PATH,
     nowhere + " " + quoted((dir / "x.json").string())},
    {"vantrel-paramdoc", VANTREL_PARAMDOC_PATH,
     quoted((dir / "no" / "such" / "folder.md").string())},
    {"vantrel-soundcheck", VANTREL_SOUNDCHECK_PATH, nowhere},
  };
#ifdef VANTREL_SNAPSHOT_PATH
  // Joins the list only in builds that define its path; otherwise the test still compiles and
  // covers the rest.
  list.push_back(
    {"vantrel-snapshot", VANTREL_SNAPSHOT_PATH, quoted((dir / "x.png").string()) + " " + nowhere});
#endif
  return list;
}

TEST(CommandLines, EveryToolHasTheSameHelpVersionErrorsAndExitCodes)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const std::string version = Steinberg::Synth::versionNumber;
  for (const auto &tool : tools(dir)) {
    SCOPED_TRACE(tool.name);
    const std::string self = quoted(tool.path);

    auto run = runTool(self + " --help", dir);
    EXPECT_EQ(run.exitCode, 0);
    // The space after the name keeps a longer name from matching.
    EXPECT_NE(run.out.find("Usage: " + tool.name + " "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");

    run = runTool(self + " --version", dir);
    EXPECT_EQ(run.exitCode, 0);
    // Compared whole, so an extra line or a missing newline fails too.
    EXPECT_EQ(run.out, tool.name + " " + version + "\n");
    EXPECT_EQ(run.err, "");

    const std::string prefix = tool.name + ": error: ";
    for (const char *bad : {"--frobnicate", "-Z"}) {
      SCOPED_TRACE(bad);
      run = runTool(self + " " + bad, dir);
      EXPECT_EQ(run.exitCode, 2);
      // Searching backwards from position 0 can match only at the very start, so text before the
      // prefix fails.
      EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
      EXPECT_EQ(lineCount(run.err), 1) << run.err;
      EXPECT_EQ(run.out, "");
    }

    // Standard output is left unchecked here, unlike after a bad option.
    run = runTool(self + " " + tool.failing, dir, 0);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
  }
}

} // namespace
