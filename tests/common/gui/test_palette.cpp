// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/gui/style.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#if defined(_WIN32)
  #include <windows.h>
#endif

using namespace Steinberg::Vst;
using VSTGUI::CColor;
namespace fs = std::filesystem;

namespace {

// A throwaway settings folder laid out as the style code looks for it, with MireloPlugins/style
// created but no style.json until a test calls write(). `root` is the folder handed out as the
// environment variable's value. `top` is the unique directory that gets deleted, and the two
// differ only when a leaf name is given.
struct StyleDir {
  fs::path root;
  StyleDir()
  {
    // Unique between test programs running at once and between the cases of one program.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock stamp alone could repeat when two cases start within one tick, so the static
    // counter adds a part that changes with each object in the process.
    root = fs::temp_directory_path()
      / ("vantrel-style-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(root / "MireloPlugins" / "style");
    top = root;
  }
  explicit StyleDir(const std::string &leafUtf8) : StyleDir()
  {
    // The delegated constructor has already set `top`, so moving `root` down into the leaf leaves
    // `top` on the unique directory and the destructor still removes the whole tree. The leaf goes
    // through pathFromUtf8 because a narrow string would be read in the native encoding on
    // Windows.
    root /= pathFromUtf8(leafUtf8);
    fs::create_directories(root / "MireloPlugins" / "style");
  }
  ~StyleDir() { fs::remove_all(top); }
  fs::path file() const { return root / "MireloPlugins" / "style" / "style.json"; }
  // The temporary stream is closed at the end of this statement, so the text is on disk before a
  // Palette reads it. An earlier file is replaced, not appended to.
  void write(const std::string &text) const { std::ofstream(file()) << text; }
  // Builds a lookup that knows one variable and reports every other as unset, so the real
  // environment of the machine cannot influence a test. The value is the UTF-8 form of `root`.
  EnvironmentLookup env(const char *var = "AppData") const
  {
    std::string name = var, value = root.u8string();
    // Captures copies, so the lookup stays usable after the StyleDir it came from is gone.
    return [name, value](const char *n) -> std::optional<std::string> {
      if (name == n) return value;
      return std::nullopt;
    };
  }
  fs::path top;
  static inline int counter = 0;
};

// An environment holding just these variables.
EnvironmentLookup environmentOf(const std::map<std::string, std::string> &vars)
{
  return [vars](const char *n) -> std::optional<std::string> {
    auto it = vars.find(n);
    // Only an absent name gives nullopt. A variable stored with an empty value is returned as an
    // empty string, a difference the folder fallback test relies on.
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Sets one variable of the process environment (UTF-8) for the life of the object.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char *name, const std::string &valueUtf8) : name(name)
  {
    // The old value has to be read before it is overwritten. An unset variable is kept as nullopt,
    // which makes the destructor remove the variable instead of leaving it empty.
    previous = processEnvironment()(name);
    set(valueUtf8.c_str());
  }
  ~ScopedEnvironment() { set(previous ? previous->c_str() : nullptr); }

private:
  // A null value removes the variable.
  void set(const char *value)
  {
#if defined(_WIN32)
    // Name and value are converted from UTF-8 to wide strings for the W call, so characters
    // outside the system code page survive.
    const auto wideName = pathFromUtf8(name).wstring();
    if (value) SetEnvironmentVariableW(wideName.c_str(), pathFromUtf8(value).wstring().c_str());
    else SetEnvironmentVariableW(wideName.c_str(), nullptr);
#else
    // The last argument, 1, lets setenv replace a value that is already there.
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
#endif
  }
  std::string name;
  std::optional<std::string> previous;
};

struct Expect {
  std::string name; // a field, or "message"
  std::string text;
  CColor color;
  int face = 0;
};

// Each row gives a file's text and what must come out of it. The face is a sum of bold 2 and
// italic 4, so 6 is both and bold switched off leaves 4. Values of the wrong type, colours of the
// wrong length, unknown keys and JSON that is no object fall back silently. Unreadable hex digits
// or broken JSON also produce a message. A bad colour does not spoil its neighbours: "#zz0000" for
// the foreground still lets the border become green.
TEST(Palette, StyleFilesGiveTheseFieldsAndMessages)
{
  std::ostringstream ignored;
  // The temporary folder exists until this declaration is complete, so the constructor finds the
  // folder but no file and every field keeps its default.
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
    {"{\"foreground\": \"#zz0000\", \"border\": \"#00ff00\"}",
     "Tinos",
     6,
     {{"border", CColor(0, 255, 0, 255)}},
     true},
    {"{\"overlayFaint\": \"#0102030405\"}", "Tinos", 6, {}, false},
    {"{\"unfocused\": \"#0a0b0c0d\"} trailing",
     "Tinos",
     6,
     {{"unfocused", CColor(10, 11, 12, 13)}},
     false},
    {"{\"border\": ", "Tinos", 6, {}, true}, // not JSON: all defaults
    {"", "Tinos", 6, {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.json);
    // A new folder for each row matters because a problem in the same file is told only once per
    // process. With a shared path, a later row could lose the message it expects.
    StyleDir dir;
    dir.write(c.json);
    std::ostringstream err;
    Palette p(dir.env(), err);
    EXPECT_EQ(p.fontName().getString(), c.fontName);
    EXPECT_EQ(p.fontFace(), c.fontFace);
    // Maps each field name to its actual value and its default. The names used in a row's `colors`
    // must match these keys, since only these keys are looked up.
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
      // Fields the row does not list must equal the default, so a row that sets only the border
      // also proves that the other fifteen colours were left alone.
      auto want = c.colors.count(name) ? c.colors.at(name) : values.second;
      EXPECT_EQ(values.first, want) << name;
    }
    std::string text = err.str();
    if (c.message) {
      // Stops here on an empty text, since size() - 1 below would wrap around.
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.find('\n'), text.size() - 1) << text; // exactly one line
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

// Pins the literal defaults. The table test above compares against a default Palette and so would
// not notice if a default itself changed.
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

// Having no style file is every user's normal state: an editor opened without one says
// nothing. A file that is there but cannot be used is told of once in the process, however
// many editors open; the same file with another problem is told again.
TEST(Palette, NoStyleFileIsSilentAndAFaultyOneIsToldOnce)
{
  {
    StyleDir dir; // the folder exists, the file does not
    std::ostringstream err;
    Palette p(dir.env(), err);
    // The second Palette shows that silence does not depend on being the first to look.
    Palette again(dir.env(), err);
    EXPECT_EQ(err.str(), "");
  }
  {
    std::ostringstream err;
    // Here even the folder named by the variable is missing, not just the file inside it.
    Palette p(environmentOf({{"AppData", (StyleDir().top / "no-such-folder").u8string()}}), err);
    EXPECT_EQ(err.str(), "");
  }

  struct Case {
    const char *name;
    std::function<void(const StyleDir &)> make;
    std::string message; // the first line told, after the quoted path
  } cases[] = {
    {"a folder where the file should be",
     [](const StyleDir &d) { fs::create_directories(d.file()); }, " is not a regular file.\n"},
    {"not JSON", [](const StyleDir &d) { d.write("{\"border\": "); }, " is not valid JSON: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    StyleDir dir;
    // Puts the fault in place before the first Palette is built, because the constructor is what
    // reads the file and reports.
    c.make(dir);
    std::ostringstream first, second, third;
    Palette p(dir.env(), first);
    // rfind with position 0 tests for a prefix. The JSON case needs this because details of the
    // parse error follow the fixed part of the message.
    EXPECT_EQ(first.str().rfind(quotedPath(dir.file()) + c.message, 0), 0u) << first.str();
    EXPECT_EQ(first.str().find('\n'), first.str().size() - 1) << "not one line";
    // Separate streams show that the memory of what was told belongs to the process, not to the
    // stream: a fresh stream gets nothing either.
    Palette again(dir.env(), second);
    Palette andAgain(dir.env(), third);
    EXPECT_EQ(second.str() + third.str(), "");
  }

  // Another problem in the same file is news; a bad colour too, once.
  StyleDir dir;
  // Three different faults follow in one file: an unfinished object, an unfinished array and a bad
  // colour. Each adds one line to `err`, and the fourth Palette meets the same bad colour again
  // and adds none, which gives the count of 3.
  dir.write("{\"border\": ");
  std::ostringstream err;
  Palette first(dir.env(), err);
  dir.write("[1, 2");
  Palette second(dir.env(), err);
  dir.write("{\"border\": \"#zz0000\"}");
  Palette third(dir.env(), err);
  Palette fourth(dir.env(), err);
  const std::string text = err.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  EXPECT_NE(text.find("\"#zz0000\""), std::string::npos) << text;
}

TEST(Palette, WithoutAnyFolderVariableTheRelativePathIsTried)
{
  std::ostringstream err;
  auto none = [](const char *) -> std::optional<std::string> { return std::nullopt; };
  // With no variable to build on, the path stays relative to the working directory, and the
  // message names %AppData% on every platform.
  EXPECT_EQ(styleJsonPath(none, err), fs::path("MireloPlugins/style/style.json"));
  EXPECT_EQ(err.str(), "%AppData% is empty.\n");
}

#if defined(_WIN32)
// `err` is shared by both lookups. It is still empty after the first, so the final message comes
// from the second, where XDG_CONFIG_HOME and HOME are set but ignored.
TEST(Palette, FolderComesFromAppDataAlone)
{
  std::ostringstream err;
  EXPECT_EQ(styleJsonPath(environmentOf({{"AppData", "C:\\Users\\a\\AppData\\Roaming"}}), err),
            fs::path("C:\\Users\\a\\AppData\\Roaming\\MireloPlugins\\style\\style.json"));
  EXPECT_EQ(err.str(), "");
  // Other platforms' fallbacks do not apply here.
  EXPECT_EQ(styleJsonPath(environmentOf({{"XDG_CONFIG_HOME", "C:\\x"}, {"HOME", "C:\\h"}}), err),
            fs::path("MireloPlugins\\style\\style.json"));
  EXPECT_EQ(err.str(), "%AppData% is empty.\n");
}
#else
// The first usable variable wins, in the order of the name. HOME gets ".config" appended, while
// the other two are taken as they are.
TEST(Palette, FolderComesFromAppDataThenXdgThenHome)
{
  std::ostringstream err;
  const fs::path rel = fs::path("MireloPlugins") / "style" / "style.json";
  EXPECT_EQ(styleJsonPath(
              environmentOf({{"AppData", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}), err),
            fs::path("/a") / rel);
  EXPECT_EQ(styleJsonPath(environmentOf({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}), err),
            fs::path("/x") / rel);
  // An empty AppData counts as unset, so the search goes on to HOME and gives
  // /h/.config/MireloPlugins/style/style.json.
  EXPECT_EQ(styleJsonPath(environmentOf({{"AppData", ""}, {"HOME", "/h"}}), err),
            fs::path("/h/.config") / rel);
  EXPECT_EQ(err.str(), "");

  StyleDir dir;
  dir.write("{\"border\": \"#123456\"}");
  // Goes beyond the path: a file found through a fallback variable is really loaded.
  Palette viaXdg(dir.env("XDG_CONFIG_HOME"), err);
  EXPECT_EQ(viaXdg.border(), CColor(0x12, 0x34, 0x56));
}
#endif

// A user name outside ASCII: the folder is read from the process environment, the file found
// and read, and the messages carry the path in UTF-8 with each backslash written twice.
TEST(Palette, FolderOutsideAsciiFromTheProcessEnvironment)
{
  // Mixes Latin, Greek and CJK letters with spaces, so a conversion through a narrow code page
  // would be likely to damage it.
  const std::string leaf = "J\u00fcrgen \u03a9\u03bc\u03ad\u03b3\u03b1 \u6771\u4eac";
  StyleDir dir(leaf);
  dir.write("{\"border\": \"#123456\"}");
  // Declared after `dir`, so the variable is restored before the folder it points to is deleted.
  ScopedEnvironment appData("AppData", dir.root.u8string());
  std::ostringstream err;
  Palette p(processEnvironment(), err);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(p.border(), CColor(0x12, 0x34, 0x56));

  // The same path now goes through two more states. Without the file nothing is said, and with a
  // folder in its place there is exactly one message, so `err` can be compared as a whole.
  fs::remove(dir.file());
  Palette missing(processEnvironment(), err);
  EXPECT_EQ(err.str(), "");
  fs::create_directories(dir.file());
  Palette folder(processEnvironment(), err);
  EXPECT_EQ(err.str(), quotedPath(dir.file()) + " is not a regular file.\n");
  EXPECT_NE(err.str().find(leaf), std::string::npos) << err.str();
}

TEST(Palette, MessagesQuoteThePlatformsPath)
{
#if defined(_WIN32)
  // Windows does not allow a double quote in a file name, so only the other branch can test that
  // escape with a real folder. The separator here is two backslashes, as the message shows one.
  const std::string leaf = "J\u00fcrgen", quotedLeaf = "J\u00fcrgen", separator = "\\\\";
#else
  const std::string leaf = "J\u00fcrgen \"q\"", quotedLeaf = "J\u00fcrgen \\\"q\\\"";
  const std::string separator = "/";
#endif
  StyleDir dir(leaf);
  fs::create_directories(dir.file());
  std::string top;
  // The expected text is built by hand instead of with quotedPath, so that the test does not check
  // the function against itself.
  for (char c : dir.top.u8string()) top += c == '\\' ? separator : std::string(1, c);
  std::ostringstream err;
  Palette p(dir.env(), err);
  EXPECT_EQ(err.str(),
            "\"" + top + separator + quotedLeaf + separator + "MireloPlugins" + separator + "style"
              + separator + "style.json\" is not a regular file.\n");
}

TEST(Palette, QuotedPathEscapesBackslashesAndQuotes)
{
  // The path need not exist. Off Windows a backslash is an ordinary character in a name, yet it is
  // doubled there too, so the expected text is the same on every platform.
  EXPECT_EQ(quotedPath(fs::path("C:\\Users\\a\"b")), "\"C:\\\\Users\\\\a\\\"b\"");
}

} // namespace
