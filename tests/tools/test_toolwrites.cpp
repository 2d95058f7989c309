// SPDX-License-Identifier: GPL-3.0-or-later
// Every tool that writes a file replaces it only when the new one is complete: a full disk, early
// or at the last byte, leaves the earlier file as it was and no temporary file behind.
#include "tests/support/toolrun.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using namespace VantrelTest;

struct WriteCase {
  const char *name;
  std::string target; // in the scratch folder
  std::string command;
  bool plainBuildOnly = false; // renders that take minutes under a sanitizer
  bool earlyLimitOnly = false; // the whole demo renders before it writes
};

std::vector<std::string> entries(const fs::path &dir)
{
  std::vector<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    if (e.path().extension() != ".txt") names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ToolWrites, AFullDiskLeavesTheEarlierFileAndNoPartialOne)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const fs::path preset = presetFiles(VANTREL_PRESET_DIR).at(0);
  writeBytes(dir / "source.txt", "# a preset\noctave = -1\n");
  auto at = [&](const char *name) { return quoted((dir / name).string()); };
  std::vector<WriteCase> cases = {
    {"measure -w", "sound.wav",
     quoted(VANTREL_MEASURE_PATH) + " -w " + at("sound.wav") + " " + quoted(preset.string()), true},
    {"preset compiler", "built.vstpreset",
     quoted(VANTREL_PRESET_COMPILER) + " " + at("source.txt") + " " + at("built.vstpreset")
       + " Test"},
    {"module description", "moduleinfo.json",
     quoted(VANTREL_MODULEINFO_PATH) + " " + quoted(VANTREL_BUNDLE_DIR) + " "
       + at("moduleinfo.json")},
    {"demo -o", "demo.wav", quoted(VANTREL_DEMO_PATH) + " -o " + at("demo.wav"), true, true},
  };
#ifdef VANTREL_SNAPSHOT_PATH
  cases.push_back({"snapshot", "panel.png",
                   "AppData=/nonexistent-vantrel-style " + quoted(VANTREL_SNAPSHOT_PATH)
                     + " --click 540,320 " + at("panel.png")});
#endif
  const std::string old = "the user's earlier file";
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
#ifdef VANTREL_SANITIZED
    if (k.plainBuildOnly) continue;
#endif
    // With room, the command replaces the file; its size tells where a full disk can bite.
    writeBytes(dir / k.target, old);
    const auto before = entries(dir);
    auto run = runTool(k.command, dir, 0);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto size = fs::file_size(dir / k.target);
    ASSERT_GT(size, old.size());
    EXPECT_EQ(entries(dir), before);

    std::vector<rlim_t> limits{rlim_t(64), rlim_t(size - 1)};
    if (k.earlyLimitOnly) limits = {rlim_t(1024)};
    for (const rlim_t limit : limits) {
      SCOPED_TRACE(limit);
      writeBytes(dir / k.target, old);
      run = runTool(k.command, dir, limit);
      EXPECT_NE(run.exitCode, 0);
      EXPECT_NE(run.err, "");
      EXPECT_TRUE(fileBytes(dir / k.target) == old) << "the earlier file was overwritten";
      EXPECT_EQ(entries(dir), before); // no temporary file left behind
    }
  }
}

// A target that is a symbolic link is written through it: the link stays, the file it leads to
// (in another folder, by a relative link) gets the new content, and no temporary file is left
// beside either.
TEST(ToolWrites, ALinkedTargetIsWrittenThroughTheLink)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const fs::path elsewhere = dir / "elsewhere";
  const fs::path source =
    fs::path(VANTREL_PRESET_SOURCE_DIR) / "Cymbals" / "Crash.txt"; // has figures to update
  ASSERT_TRUE(fs::exists(source));
  auto at = [&](const char *name) { return quoted((dir / name).string()); };
  const struct {
    const char *name;
    std::string link;   // in the scratch folder
    std::string target; // in the folder beside it
    std::string earlier;
    std::string command;
  } cases[] = {
    {"render -o", "sound.wav", "real.wav", "an earlier sound",
     quoted(VANTREL_RENDER_PATH) + " -q -t 0 --note 60 --length 0.01 -o " + at("sound.wav")},
    {"render -w", "state.bin", "real.bin", "an earlier state",
     quoted(VANTREL_RENDER_PATH) + " -q -t 0 --note 60 --length 0.01 -o " + at("x.wav") + " -w "
       + at("state.bin")},
    {"soundcheck --update", "Crash.txt", "Crash source.txt", fileBytes(source),
     quoted(VANTREL_SOUNDCHECK_PATH) + " -q --update " + at("Crash.txt")},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    std::string earlier = k.earlier;
#ifdef VANTREL_THREAD_SANITIZED
    if (std::string(k.name) == "soundcheck --update") continue; // minutes under TSan
#endif
    if (std::string(k.name) == "soundcheck --update") {
      // The source without its figures, for the update to write them in.
      std::string bare;
      std::istringstream lines(earlier);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("at ", 0) != 0) bare += line + "\n";
      ASSERT_NE(bare, earlier);
      earlier = bare;
    }
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    writeBytes(elsewhere / k.target, earlier);
    fs::remove(dir / k.link);
    fs::create_symlink(fs::path("elsewhere") / k.target, dir / k.link);
    const auto run = runTool(k.command, dir, 0);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / k.link)) << "the link was replaced by a file";
    const std::string now = fileBytes(elsewhere / k.target);
    EXPECT_NE(now, earlier) << "the file the link leads to was not written";
    EXPECT_FALSE(now.empty());
    for (const auto &e : fs::directory_iterator(elsewhere))
      EXPECT_EQ(e.path().filename(), k.target) << "left behind: " << e.path();
  }
}

// Both pictures hosts look for, written beside their names like every other picture.
#ifdef VANTREL_SNAPSHOT_PATH
TEST(ToolWrites, TheHostSnapshotsAreBothPicturesAndAFullDiskKeepsTheEarlierOnes)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  const std::string command = "AppData=/nonexistent-vantrel-style " + quoted(VANTREL_SNAPSHOT_PATH)
    + " --host-snapshot " + quoted(dir.string());
  auto run = runTool(command, dir, 0);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> pictures;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") pictures.push_back(e.path().filename().string());
  std::sort(pictures.begin(), pictures.end());
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].size(), 32 + std::string("_snapshot.png").size()) << pictures[0];
  EXPECT_EQ(pictures[1], pictures[0].substr(0, 32) + "_snapshot_2.0x.png");
  EXPECT_GT(fs::file_size(dir / pictures[1]), fs::file_size(dir / pictures[0]));

  for (const auto &p : pictures) writeBytes(dir / p, "an earlier picture");
  run = runTool(command, dir, rlim_t(4096));
  EXPECT_NE(run.exitCode, 0);
  for (const auto &p : pictures) EXPECT_EQ(fileBytes(dir / p), "an earlier picture") << p;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
            4); // and the two logs
}
#endif

} // namespace
