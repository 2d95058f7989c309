// SPDX-License-Identifier: GPL-3.0-or-later
// Where a tool looks for the module it plays when it is given none.
#include <gtest/gtest.h>

#include "host/toolpaths.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Vantrel::Host::ToolSite;

// Both sides of a comparison pass through here, so /usr/bin/../lib/vst3/Vantrel.vst3 and
// /usr/lib/vst3/Vantrel.vst3 count as the same place. The normalising works on the text alone: no
// folder named in the cases has to exist.
std::vector<std::string> normalized(const std::vector<std::string> &paths)
{
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto &p : paths) out.push_back(fs::u8path(p).lexically_normal().u8string());
  return out;
}

TEST(ToolPaths, ModuleCandidatesInOrder)
{
  const std::vector<std::string> user{"/home/u/.vst3"};
  const struct {
    const char *name;
    // Filled by position: the tool's own path, the user's VST 3 folders, the build tree. An empty
    // value stands for one that is unknown or absent.
    ToolSite site;
    // The whole list is compared, so a missing or an extra candidate fails just as a swapped pair
    // does.
    std::vector<std::string> expected;
  } cases[] = {
    {"installed: beside itself, then the user's, then the build tree",
     {"/usr/bin/vantrel-render", user, "/src/build"},
     {"/usr/lib/vst3/Vantrel.vst3", "/home/u/.vst3/Vantrel.vst3", "/src/build/Vantrel.vst3"}},
    {"another prefix",
     {"/opt/vantrel/bin/vantrel-render", user, "/src/build"},
     {"/opt/vantrel/lib/vst3/Vantrel.vst3", "/home/u/.vst3/Vantrel.vst3",
      "/src/build/Vantrel.vst3"}},
    {"inside its build tree: that tree's module before the user's",
     {"/src/build/tools/render/vantrel-render", user, "/src/build"},
     {"/src/build/Vantrel.vst3", "/home/u/.vst3/Vantrel.vst3"}},
    {"a tree whose name only starts like the build tree's is not inside it",
     {"/src/build-old/bin/vantrel-render", user, "/src/build"},
     {"/src/build-old/lib/vst3/Vantrel.vst3", "/home/u/.vst3/Vantrel.vst3",
      "/src/build/Vantrel.vst3"}},
    {"not in a bin folder: no prefix to look beside",
     {"/tmp/x/vantrel-render", user, "/src/build"},
     {"/home/u/.vst3/Vantrel.vst3", "/src/build/Vantrel.vst3"}},
    {"own path unknown, no home", {"", {}, "/src/build"}, {"/src/build/Vantrel.vst3"}},
    {"built without a build tree",
     {"/usr/bin/vantrel-render", user, ""},
     {"/usr/lib/vst3/Vantrel.vst3", "/home/u/.vst3/Vantrel.vst3"}},
    {"two VST 3 folders, the user's first",
     {"/a/bin/t", {"/u/vst3", "/shared/vst3"}, ""},
     {"/a/lib/vst3/Vantrel.vst3", "/u/vst3/Vantrel.vst3", "/shared/vst3/Vantrel.vst3"}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(normalized(Vantrel::Host::moduleCandidates(k.site)), normalized(k.expected));
  }
}

TEST(ToolPaths, InstallPrefix)
{
  const struct {
    const char *executable;
    // Empty where the executable's folder is not called bin, as for sbin, a bare name or an empty
    // path.
    const char *prefix;
  } cases[] = {
    {"/usr/bin/vantrel-render", "/usr"},
    {"/usr/local/bin/../bin/vantrel-render", "/usr/local"},
    {"/home/u/.local/bin/vantrel-render", "/home/u/.local"},
    {"/usr/sbin/vantrel-render", ""},
    {"vantrel-render", ""},
    {"", ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.executable);
    // The result is not normalised here: /usr/local/bin/../bin/vantrel-render has to come back as
    // /usr/local already, with no dots left in it.
    EXPECT_EQ(fs::u8path(Vantrel::Host::installPrefixOf(k.executable)),
              fs::u8path(k.prefix).lexically_normal());
  }
}

// The running test lies in the build tree, so the tree's own module comes first.
TEST(ToolPaths, ThisProcessInsideItsBuildTree)
{
  const auto site = Vantrel::Host::currentSite();
  // Whether the process lies in the build tree is judged from this path, so without it the order
  // checked below would mean nothing.
  ASSERT_FALSE(site.executable.empty());
  const auto candidates = Vantrel::Host::moduleCandidates(site);
  // Has to end the test, since front() of an empty vector is undefined.
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(fs::u8path(candidates.front()),
            (fs::u8path(site.buildTree) / "Vantrel.vst3").lexically_normal());
}

} // namespace
