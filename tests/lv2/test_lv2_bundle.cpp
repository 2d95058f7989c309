// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle tool names each preset's file and URI after its group and name: distinct names give
// distinct names there too, whatever their letters, and two presets that would share one are
// refused before anything is written.
#include "lv2/turtle.hpp"
#include "tests/support/toolrun.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace VantrelTest;

TEST(Lv2Bundle, APresetsFileAndUriNameItsGroupAndName)
{
  struct Case {
    const char *group, *name, *slug;
  };
  const Case cases[] = {
    {"Cymbals", "Crash", "cymbals-crash"},
    {"Gongs", "Tam-Tam", "gongs-tam-tam"},
    {"Cymbals", "Ride Bell", "cymbals-ride-bell"},
    {"Bells", "  Tubular  Bell!", "bells-tubular-bell"},
    // Latin letters with marks as their plain letters.
    {"Bells",
     "Gl\xC3\xB6"
     "ckchen",
     "bells-glockchen"},
    {"M\xC3\xA9tal",
     "\xC3\x86r\xC3\xB8 Stra\xC3\x9F"
     "e",
     "metal-aero-strasse"},
    {"Metal",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA \xC5\x92uvre \xC4\xB2",
     "metal-lodz-oeuvre-ij"},
    // Any other character as its code point, a word of its own.
    {"Gongs", "\xE9\x90\x98", "gongs-u9418"},
    {"Gongs", "\xE9\x8A\x85\xE9\x91\xBC", "gongs-u9285-u947c"},
    {"Gongs",
     "Big\xE9\x90\x98"
     "2",
     "gongs-big-u9418-2"},
    {"Metal", "\xC3\x97\xF0\x9F\x94\x94", "metal-u00d7-u1f514"},
    // A byte that is not UTF-8 as itself.
    {"Metal", "Plate\xFF", "metal-plate-xff"},
    {"Metal", "\xC3(", "metal-xc3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.slug);
    Vantrel::Lv2::PresetEntry entry;
    entry.group = c.group;
    entry.name = c.name;
    EXPECT_EQ(entry.fileName(), std::string(c.slug) + ".ttl");
    EXPECT_EQ(entry.uri(), std::string("urn:mirelo:vantrel:preset:") + c.slug);
  }
}

TEST(Lv2Bundle, TwoPresetsOfOneFileNameAreRefusedAndDistinctNamesKeepTheirOwn)
{
  const fs::path dir = scratchFolder(VANTREL_SCRATCH_DIR);
  fs::create_directories(dir / "sources" / "Gongs");
  auto source = [&](const std::string &name, const std::string &text) {
    writeBytes(dir / "sources" / "Gongs" / (name + ".txt"), text);
    return quoted("Gongs/" + name + ".txt");
  };
  const std::string tool = quoted(VANTREL_LV2_BUNDLE_TOOL) + " --no-ui "
    + quoted((dir / "bundle").string()) + " " + quoted((dir / "sources").string()) + " ";

  struct Clash {
    std::string first, second, slug;
  };
  const Clash clashes[] = {
    {"A B", "A-B", "gongs-a-b"},
    {"Caf\xC3\xA9", "Cafe", "gongs-cafe"},
    {"Big", "big", "gongs-big"},
  };
  for (const auto &c : clashes) {
    SCOPED_TRACE(c.slug);
    const std::string first = source(c.first, "# one\noctave = -1\n");
    const std::string second = source(c.second, "# two\noctave = -2\n");
    const auto run = runTool(tool + first + " " + second, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "vantrel-lv2-bundle: error: presets Gongs/" + c.first + ".txt and Gongs/" + c.second
                + ".txt would both be urn:mirelo:vantrel:preset:" + c.slug + " (presets/" + c.slug
                + ".ttl)\n");
    EXPECT_FALSE(fs::exists(dir / "bundle")); // refused before anything is written
  }

  // Names of no ASCII letter at all keep a file and a URI each, and each its own sound.
  const std::vector<std::string> names = {"\xE9\x90\x98", "\xE9\x8A\x85\xE9\x91\xBC",
                                          "\xE7\xA9\xBA"};
  std::string arguments;
  for (size_t i = 0; i < names.size(); ++i)
    arguments +=
      " " + source(names[i], "# one of three\noctave = -" + std::to_string(i + 1) + "\n");
  const auto run = runTool(tool + arguments, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> files, states;
  for (const auto &e : fs::directory_iterator(dir / "bundle" / "presets")) {
    files.insert(e.path().filename().string());
    const std::string text = fileBytes(e.path());
    states.insert(text.substr(text.find("lv2:port")));
  }
  EXPECT_EQ(files,
            (std::set<std::string>{"gongs-u9418.ttl", "gongs-u9285-u947c.ttl", "gongs-u7a7a.ttl"}));
  EXPECT_EQ(states.size(), names.size());
  const std::string manifest = fileBytes(dir / "bundle" / "manifest.ttl");
  for (const auto &f : files)
    EXPECT_NE(manifest.find("<presets/" + f + ">"), std::string::npos) << f;
}

} // namespace
