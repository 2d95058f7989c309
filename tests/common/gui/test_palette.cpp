// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/style.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace Steinberg::Vst;
using VSTGUI::CColor;
namespace fs = std::filesystem;

namespace {

struct StyleDir {
  fs::path root;
  StyleDir()
  {
    root = fs::temp_directory_path() / ("vantrel-style-" + std::to_string(::getpid()) + "-"
                                        + std::to_string(counter++));
    fs::create_directories(root / "MireloPlugins" / "style");
  }
  ~StyleDir() { fs::remove_all(root); }
  fs::path file() const { return root / "MireloPlugins" / "style" / "style.json"; }
  void write(const std::string &text) const { std::ofstream(file()) << text; }
  EnvironmentLookup env(const char *var = "AppData") const
  {
    std::string name = var, value = root.string();
    return [name, value](const char *n) -> std::optional<std::string> {
      if (name == n) return value;
      return std::nullopt;
    };
  }
  static inline int counter = 0;
};

struct Expect {
  std::string name; // a field, or "message"
  std::string text;
  CColor color;
  int face = 0;
};

TEST(Palette, StyleFilesGiveTheseFieldsAndMessages)
{
  std::ostringstream ignored;
  const Palette defaults(StyleDir().env(), ignored); // no file
  struct Case {
    const char *json;
    std::string fontName;
    int fontFace;
    std::map<std::string, CColor> colors; // fields that differ from the defaults
    bool message;
  } cases[] = {
    {"{}", "Tinos", 6, {}, false},
    {"[1, 2]", "Tinos", 6, {}, false},
    {"42", "Tinos", 6, {}, false},
    {"{\"fontBold\": false, \"fontItalic\": true}", "Tinos", 4, {}, false},
    {"{\"fontBold\": false, \"fontItalic\": false}", "Tinos", 0, {}, false},
    {"{\"fontBold\": true, \"fontItalic\": false}", "Tinos", 2, {}, false},
    {"{\"fontBold\": 0, \"fontItalic\": \"no\"}", "Tinos", 6, {}, false},
    {"{\"fontFamily\": \"\"}", "Tinos", 6, {}, false},
    {"{\"fontFamily\": \"Arimo\", \"FontBold\": false}", "Arimo", 6, {}, false},
    {"{\"border\": \"#ff000080\"}", "Tinos", 6, {{"border", CColor(255, 0, 0, 128)}}, false},
    {"{\"border\": \"xff0000\"}", "Tinos", 6, {{"border", CColor(255, 0, 0, 255)}}, false},
    {"{\"highlightMain\": \"#fff\", \"overlay\": 5}", "Tinos", 6, {}, false},
    {"{\"background\": \"#1g-1 f\"}", "Tinos", 6, {{"background", CColor(1, 0, 15, 255)}}, false},
    {"{\"foreground\": \"#zz0000\", \"border\": \"#00ff00\"}", "Tinos", 6,
     {{"border", CColor(0, 255, 0, 255)}}, true},
    {"{\"overlayFaint\": \"#0102030405\"}", "Tinos", 6, {}, false},
    {"{\"unfocused\": \"#0a0b0c0d\"} trailing", "Tinos", 6,
     {{"unfocused", CColor(10, 11, 12, 13)}}, false},
    {"{\"border\": ", "Tinos", 6, {}, true}, // not JSON: all defaults
    {"", "Tinos", 6, {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.json);
    StyleDir dir;
    dir.write(c.json);
    std::ostringstream err;
    Palette p(dir.env(), err);
    EXPECT_EQ(p.fontName().getString(), c.fontName);
    EXPECT_EQ(p.fontFace(), c.fontFace);
    std::map<std::string, std::pair<CColor, CColor>> fields{
      {"foreground", {p.foreground(), defaults.foreground()}},
      {"foregroundButtonOn", {p.foregroundButtonOn(), defaults.foregroundButtonOn()}},
      {"foregroundInactive", {p.foregroundInactive(), defaults.foregroundInactive()}},
      {"background", {p.background(), defaults.background()}},
      {"boxBackground", {p.boxBackground(), defaults.boxBackground()}},
      {"border", {p.border(), defaults.border()}},
      {"borderCheckbox", {p.borderCheckbox(), defaults.borderCheckbox()}},
      {"borderLabel", {p.borderLabel(), defaults.borderLabel()}},
      {"unfocused", {p.unfocused(), defaults.unfocused()}},
      {"highlightMain", {p.highlightMain(), defaults.highlightMain()}},
      {"highlightAccent", {p.highlightAccent(), defaults.highlightAccent()}},
      {"highlightButton", {p.highlightButton(), defaults.highlightButton()}},
      {"highlightWarning", {p.highlightWarning(), defaults.highlightWarning()}},
      {"overlay", {p.overlay(), defaults.overlay()}},
      {"overlayHighlight", {p.overlayHighlight(), defaults.overlayHighlight()}},
      {"overlayFaint", {p.overlayFaint(), defaults.overlayFaint()}},
    };
    for (const auto &[name, values] : fields) {
      auto want = c.colors.count(name) ? c.colors.at(name) : values.second;
      EXPECT_EQ(values.first, want) << name;
    }
    std::string text = err.str();
    if (c.message) {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.find('\n'), text.size() - 1) << text; // exactly one line
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

TEST(Palette, DefaultsAreTheDocumentedOnes)
{
  std::ostringstream err;
  Palette p(StyleDir().env(), err);
  EXPECT_EQ(p.fontName().getString(), "Tinos");
  EXPECT_EQ(p.fontFace(), 6);
  EXPECT_EQ(p.foreground(), CColor(0, 0, 0, 255));
  EXPECT_EQ(p.background(), CColor(255, 255, 255, 255));
  EXPECT_EQ(p.unfocused(), CColor(0xdd, 0xdd, 0xdd, 255));
  EXPECT_EQ(p.highlightMain(), CColor(11, 164, 241, 255));
  EXPECT_EQ(p.highlightAccent(), CColor(0x13, 0xc1, 0x36, 255));
  EXPECT_EQ(p.highlightButton(), CColor(0xfc, 0xc0, 0x4f, 255));
  EXPECT_EQ(p.highlightWarning(), CColor(0xfc, 0x80, 0x80, 255));
  EXPECT_EQ(p.overlay(), CColor(0, 0, 0, 136));
  EXPECT_EQ(p.overlayHighlight(), CColor(0, 255, 0, 0x33));
  EXPECT_EQ(p.overlayFaint(), CColor(0, 0, 0, 0x0b));
}

TEST(Palette, MissingFileAndMissingFolderVariableWriteTheirMessages)
{
  {
    StyleDir dir; // folder exists, file does not
    std::ostringstream err;
    Palette p(dir.env(), err);
    EXPECT_EQ(err.str(), quotedPath(dir.file()) + " is not regular file or doesn't exist.\n");
  }
  {
    StyleDir dir;
    fs::create_directories(dir.file()); // a folder where the file should be
    std::ostringstream err;
    Palette p(dir.env(), err);
    EXPECT_EQ(err.str(), quotedPath(dir.file()) + " is not regular file or doesn't exist.\n");
  }
  {
    std::ostringstream err;
    auto none = [](const char *) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(styleJsonPath(none, err), fs::path("MireloPlugins/style/style.json"));
    EXPECT_EQ(err.str(), "%AppData% is empty.\n");
  }
}

TEST(Palette, FolderComesFromAppDataThenXdgThenHome)
{
  std::ostringstream err;
  auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char *n) -> std::optional<std::string> {
      auto it = vars.find(n);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  };
  const fs::path rel = fs::path("MireloPlugins") / "style" / "style.json";
  EXPECT_EQ(styleJsonPath(env({{"AppData", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}), err),
            fs::path("/a") / rel);
  EXPECT_EQ(styleJsonPath(env({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}), err),
            fs::path("/x") / rel);
  EXPECT_EQ(styleJsonPath(env({{"AppData", ""}, {"HOME", "/h"}}), err),
            fs::path("/h/.config") / rel);
  EXPECT_EQ(err.str(), "");

  StyleDir dir;
  dir.write("{\"border\": \"#123456\"}");
  Palette viaXdg(dir.env("XDG_CONFIG_HOME"), err);
  EXPECT_EQ(viaXdg.border(), CColor(0x12, 0x34, 0x56));
}

TEST(Palette, QuotedPathEscapesBackslashesAndQuotes)
{
  EXPECT_EQ(quotedPath(fs::path("C:\\Users\\a\"b")), "\"C:\\\\Users\\\\a\\\"b\"");
}

} // namespace
