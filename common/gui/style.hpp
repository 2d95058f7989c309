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
// The style file's JSON value, or null (with one line on `err`) when there is nothing to apply.
nlohmann::json loadStyleJson(const EnvironmentLookup &env, std::ostream &err);
// The path as the messages print it (UTF-8): in double quotes, backslashes and quotes escaped.
std::string quotedPath(const std::filesystem::path &path);

class Palette {
public:
  // Defaults, then the user's style file (process environment, messages on std::cerr).
  Palette();
  // Defaults, then the style file found through `env`, messages on `err`.
  Palette(const EnvironmentLookup &env, std::ostream &err);

  // Applies a style value over the current fields; faulty colours are reported on `err`.
  void load(const nlohmann::json &style, std::ostream &err);

  const VSTGUI::UTF8String &fontName() const { return fontName_; }
  int32_t fontFace() const { return fontFace_; }
  const VSTGUI::CColor &foreground() const { return foreground_; }
  const VSTGUI::CColor &foregroundButtonOn() const { return foregroundButtonOn_; }
  const VSTGUI::CColor &foregroundInactive() const { return foregroundInactive_; }
  const VSTGUI::CColor &background() const { return background_; }
  const VSTGUI::CColor &boxBackground() const { return boxBackground_; }
  const VSTGUI::CColor &border() const { return border_; }
  const VSTGUI::CColor &borderCheckbox() const { return borderCheckbox_; }
  const VSTGUI::CColor &borderLabel() const { return borderLabel_; }
  const VSTGUI::CColor &unfocused() const { return unfocused_; }
  const VSTGUI::CColor &highlightMain() const { return highlightMain_; }
  const VSTGUI::CColor &highlightAccent() const { return highlightAccent_; }
  const VSTGUI::CColor &highlightButton() const { return highlightButton_; }
  const VSTGUI::CColor &highlightWarning() const { return highlightWarning_; }
  const VSTGUI::CColor &overlay() const { return overlay_; }
  const VSTGUI::CColor &overlayHighlight() const { return overlayHighlight_; }
  const VSTGUI::CColor &overlayFaint() const { return overlayFaint_; }

private:
  VSTGUI::UTF8String fontName_{"Tinos"};
  int32_t fontFace_ = 6; // bold and italic
  VSTGUI::CColor foreground_{0, 0, 0};
  VSTGUI::CColor foregroundButtonOn_{0, 0, 0};
  VSTGUI::CColor foregroundInactive_{0, 0, 0};
  VSTGUI::CColor background_{255, 255, 255};
  VSTGUI::CColor boxBackground_{255, 255, 255};
  VSTGUI::CColor border_{0, 0, 0};
  VSTGUI::CColor borderCheckbox_{0, 0, 0};
  VSTGUI::CColor borderLabel_{0, 0, 0};
  VSTGUI::CColor unfocused_{0xdd, 0xdd, 0xdd};
  VSTGUI::CColor highlightMain_{0x0b, 0xa4, 0xf1};
  VSTGUI::CColor highlightAccent_{0x13, 0xc1, 0x36};
  VSTGUI::CColor highlightButton_{0xfc, 0xc0, 0x4f};
  VSTGUI::CColor highlightWarning_{0xfc, 0x80, 0x80};
  VSTGUI::CColor overlay_{0, 0, 0, 0x88};
  VSTGUI::CColor overlayHighlight_{0, 0xff, 0, 0x33};
  VSTGUI::CColor overlayFaint_{0, 0, 0, 0x0b};
};

} // namespace Vst
} // namespace Steinberg
