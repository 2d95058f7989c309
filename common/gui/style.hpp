// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's font and colours: built-in defaults, overridden by the user's style file.
#pragma once

#include "toolkit/ccolor.hpp"
#include "toolkit/utf8string.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace Steinberg {
namespace Vst {

// Reads an environment variable as UTF-8; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char *name)>;
// The process's environment (on Windows its wide form, converted).
EnvironmentLookup processEnvironment();
// A path from UTF-8 text, whatever the platform's narrow encoding.
std::filesystem::path pathFromUtf8(const std::string &utf8);

// The style file's path: on Windows under %AppData%; elsewhere under AppData if set, else
// XDG_CONFIG_HOME, else $HOME/.config. With none of them, a note on `err` and a relative path.
std::filesystem::path styleJsonPath(const EnvironmentLookup &env, std::ostream &err);
// The style file's JSON value, or null when there is nothing to apply: silently when there is
// no file, else with one line on `err` (not a regular file, unreadable, not JSON).
nlohmann::json loadStyleJson(const EnvironmentLookup &env, std::ostream &err);
// The path as the messages print it (UTF-8): in double quotes, backslashes and quotes escaped.
std::string quotedPath(const std::filesystem::path &path);

class Palette {
public:
  // Defaults, then the user's style file (process environment, messages on std::cerr).
  Palette();
  // Defaults, then the style file found through `env`. A problem with it goes to `err` the
  // first time this process meets it, not at every editor.
  Palette(const EnvironmentLookup &env, std::ostream &err);

  // Applies a style value over the current fields; faulty colours are reported on `err`.
  void load(const nlohmann::json &style, std::ostream &err);

  const VSTGUI::UTF8String &fontName() const { return current.fontName; }
  int32_t fontFace() const { return current.fontFace; }
  const VSTGUI::CColor &foreground() const { return current.foreground; }
  const VSTGUI::CColor &foregroundButtonOn() const { return current.foregroundButtonOn; }
  const VSTGUI::CColor &foregroundInactive() const { return current.foregroundInactive; }
  const VSTGUI::CColor &background() const { return current.background; }
  const VSTGUI::CColor &boxBackground() const { return current.boxBackground; }
  const VSTGUI::CColor &border() const { return current.border; }
  const VSTGUI::CColor &borderCheckbox() const { return current.borderCheckbox; }
  const VSTGUI::CColor &borderLabel() const { return current.borderLabel; }
  const VSTGUI::CColor &unfocused() const { return current.unfocused; }
  const VSTGUI::CColor &highlightMain() const { return current.highlightMain; }
  const VSTGUI::CColor &highlightAccent() const { return current.highlightAccent; }
  const VSTGUI::CColor &highlightButton() const { return current.highlightButton; }
  const VSTGUI::CColor &highlightWarning() const { return current.highlightWarning; }
  const VSTGUI::CColor &overlay() const { return current.overlay; }
  const VSTGUI::CColor &overlayHighlight() const { return current.overlayHighlight; }
  const VSTGUI::CColor &overlayFaint() const { return current.overlayFaint; }

private:
  // The font and colours in force: the defaults, then what style files set.
  struct Values {
    VSTGUI::UTF8String fontName{"Tinos"};
    int32_t fontFace = 6; // bold and italic
    VSTGUI::CColor foreground{0, 0, 0};
    VSTGUI::CColor foregroundButtonOn{0, 0, 0};
    VSTGUI::CColor foregroundInactive{0, 0, 0};
    VSTGUI::CColor background{255, 255, 255};
    VSTGUI::CColor boxBackground{255, 255, 255};
    VSTGUI::CColor border{0, 0, 0};
    VSTGUI::CColor borderCheckbox{0, 0, 0};
    VSTGUI::CColor borderLabel{0, 0, 0};
    VSTGUI::CColor unfocused{0xdd, 0xdd, 0xdd};
    VSTGUI::CColor highlightMain{0x0b, 0xa4, 0xf1};
    VSTGUI::CColor highlightAccent{0x13, 0xc1, 0x36};
    VSTGUI::CColor highlightButton{0xfc, 0xc0, 0x4f};
    VSTGUI::CColor highlightWarning{0xfc, 0x80, 0x80};
    VSTGUI::CColor overlay{0, 0, 0, 0x88};
    VSTGUI::CColor overlayHighlight{0, 0xff, 0, 0x33};
    VSTGUI::CColor overlayFaint{0, 0, 0, 0x0b};
  };
  Values current;
};

} // namespace Vst
} // namespace Steinberg
