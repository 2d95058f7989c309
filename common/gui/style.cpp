// SPDX-License-Identifier: GPL-3.0-or-later
#include "style.hpp"

#include "../text/utf.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#if defined(_WIN32)
  #include <windows.h>
#endif

namespace Steinberg {
namespace Vst {

#if defined(_WIN32)

// The wide environment, so a folder outside the ANSI code page (a user name in another
// script) survives; handed on as UTF-8.
EnvironmentLookup processEnvironment()
{
  return [](const char *name) -> std::optional<std::string> {
    const std::wstring wideName = Utf::toWide(name);
    // A return of 0 from GetEnvironmentVariableW can mean an unset variable or one set to nothing,
    // and only the last error tells them apart. Clearing it first keeps a leftover "not found"
    // from an earlier call from making a set but empty variable look unset.
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
      return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                      : std::optional<std::string>("");
    // The value may change between the two calls; retry until it fits.
    std::wstring value;
    for (;;) {
      value.assign(size, L'\0');
      const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
      if (got == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                        : std::optional<std::string>("");
      // On success the count leaves out the terminating null; when the buffer is too small it is
      // the needed size with the null. For "abc" the first call gives 4 and this one 3, so 3 < 4
      // ends the loop and the resize drops the null. Had the value grown to ten characters, 11
      // would come back and size the next round.
      if (got < size) {
        value.resize(got);
        return Utf::fromWide(value);
      }
      size = got;
    }
  };
}
#else
EnvironmentLookup processEnvironment()
{
  return [](const char *name) -> std::optional<std::string> {
    const char *v = std::getenv(name);
    // Building a std::string from a null pointer is undefined, so the unset case has to leave
    // before the conversion.
    if (!v) return std::nullopt;
    return std::string(v);
  };
}
#endif

std::filesystem::path pathFromUtf8(const std::string &utf8)
{
  return std::filesystem::u8path(utf8);
}

std::string quotedPath(const std::filesystem::path &path)
{
  std::string s = path.u8string();
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::filesystem::path styleJsonPath(const EnvironmentLookup &env, std::ostream &err)
{
  // A variable set to nothing counts as not set, so the search goes on to the next candidate.
  auto nonEmpty = [&](const char *name) -> std::optional<std::string> {
    auto v = env(name);
    if (v && !v->empty()) return v;
    return std::nullopt;
  };
  std::optional<std::filesystem::path> dir;
#if defined(_WIN32)
  if (auto v = nonEmpty("AppData")) dir = pathFromUtf8(*v);
#else
  // The first non-empty variable wins. Only HOME gets ".config" appended, because XDG_CONFIG_HOME
  // already names the configuration folder itself.
  if (auto v = nonEmpty("AppData")) dir = pathFromUtf8(*v);
  else if (auto x = nonEmpty("XDG_CONFIG_HOME")) dir = pathFromUtf8(*x);
  else if (auto h = nonEmpty("HOME")) dir = pathFromUtf8(*h) / ".config";
#endif
  std::filesystem::path relative = std::filesystem::path("MireloPlugins") / "style" / "style.json";
  if (!dir) {
    err << "%AppData% is empty.\n";
    return relative;
  }
  return *dir / relative;
}

nlohmann::json loadStyleJson(const EnvironmentLookup &env, std::ostream &err)
{
  auto path = styleJsonPath(env, err);
  std::error_code ec;
  // The error_code overload reports failure without throwing. A missing file may set `ec` as well,
  // so the not_found test has to come before the `ec` test, or the normal case would produce a
  // message.
  const auto status = std::filesystem::status(path, ec);
  // No style file is every user's normal state: nothing to tell.
  if (status.type() == std::filesystem::file_type::not_found) return nullptr;
  if (ec) {
    err << quotedPath(path) << " cannot be examined: " << ec.message() << "\n";
    return nullptr;
  }
  // Checked before opening, since opening a named pipe, for one, could block until something
  // writes to it.
  if (status.type() != std::filesystem::file_type::regular) {
    err << quotedPath(path) << " is not a regular file.\n";
    return nullptr;
  }
  std::ifstream ifs(path);
  if (!ifs.is_open()) {
    err << "Failed to open " << quotedPath(path) << "\n";
    return nullptr;
  }
  nlohmann::json data;
  try {
    // Throws on a syntax error, and on an empty file too.
    ifs >> data;
  } catch (const std::exception &e) {
    std::string what = e.what();
    // tellOnce splits its input at newlines, so a parser message spanning lines would be
    // remembered and printed as separate problems.
    std::replace(what.begin(), what.end(), '\n', ' ');
    err << quotedPath(path) << " is not valid JSON: " << what << "\n";
    return nullptr;
  }
  return data;
}

namespace {

// "#rrggbb" or "#rrggbbaa"; the first character is not examined. False: leave the colour.
bool parseColor(const std::string &text, VSTGUI::CColor &color, bool &malformed)
{
  malformed = false;
  if (text.size() != 7 && text.size() != 9) return false;
  auto group = [&](size_t pos, uint8_t &out) {
    // stoi accepts a sign, so "-5" yields -5; the clamp makes that 0 where a bare cast would wrap
    // to 251.
    int v = std::stoi(text.substr(pos, 2), nullptr, 16); // throws without a hex digit
    out = uint8_t(std::clamp(v, 0, 255));
  };
  // Filled apart from `color`, so a failure in a later group leaves the caller's colour whole.
  VSTGUI::CColor c;
  try {
    // "#0ba4f1" gives red 0x0b = 11, green 0xa4 = 164 and blue 0xf1 = 241, with alpha 255 for want
    // of a fourth group.
    group(1, c.red);
    group(3, c.green);
    group(5, c.blue);
    if (text.size() == 9) group(7, c.alpha);
    else c.alpha = 255;
  } catch (const std::exception &) {
    malformed = true;
    return false;
  }
  color = c;
  return true;
}

} // namespace

namespace {

// Editors open many times in one process, and hosts show the error stream each time: each
// problem is told once. A message names the file and the problem, so the same file with
// another problem is told again. Only so many are remembered; past them, new ones are told
// every time rather than memory growing.
void tellOnce(std::ostream &err, const std::string &messages)
{
  constexpr size_t remembered = 64;
  static std::mutex mutex;
  static std::set<std::string> told;
  // Held through the writes as well, so editors opened on different threads share one set and
  // their lines don't interleave.
  std::lock_guard<std::mutex> lock(mutex);
  size_t begin = 0;
  while (begin < messages.size()) {
    const size_t newline = messages.find('\n', begin);
    const size_t end = newline == std::string::npos ? messages.size() : newline + 1;
    std::string line = messages.substr(begin, end - begin);
    begin = end;
    if (told.count(line)) continue;
    err << line;
    if (told.size() < remembered) told.insert(std::move(line));
  }
  err.flush();
}

} // namespace

Palette::Palette() : Palette(processEnvironment(), std::cerr) {}

Palette::Palette(const EnvironmentLookup &env, std::ostream &err)
{
  // Collected first, because tellOnce compares whole lines while the loaders write theirs in
  // pieces.
  std::ostringstream messages;
  load(loadStyleJson(env, messages), messages);
  tellOnce(err, messages.str());
}

void Palette::load(const nlohmann::json &style, std::ostream &err)
{
  // Null from loadStyleJson ends here too, leaving the defaults in force.
  if (!style.is_object()) return;

  auto family = style.find("fontFamily");
  if (family != style.end() && family->is_string()) {
    auto name = family->get<std::string>();
    if (!name.empty()) current.fontName = name;
  }
  // Changes one bit and keeps the other: from the default 6, "fontBold": false gives 6 & ~2 = 4,
  // italic alone. An absent key or a value that is not a boolean changes nothing.
  auto face = [&](const char *key, int32_t bit) {
    auto it = style.find(key);
    if (it == style.end() || !it->is_boolean()) return;
    if (it->get<bool>()) current.fontFace |= bit;
    else current.fontFace &= ~bit;
  };
  face("fontBold", 2);
  face("fontItalic", 4);

  auto color = [&](const char *key, VSTGUI::CColor &field) {
    auto it = style.find(key);
    if (it == style.end() || !it->is_string()) return;
    auto text = it->get<std::string>();
    bool malformed = false;
    if (!parseColor(text, field, malformed) && malformed) {
      // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
      // signed, and would be replaced as well.
      for (auto &c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = '?'; // keep the message on one line
      err << "Style key \"" << key << "\" has an invalid colour \"" << text << "\".\n";
    }
  };
  // The keys are independent: a faulty colour keeps its earlier value and the rest still apply.
  color("foreground", current.foreground);
  color("foregroundButtonOn", current.foregroundButtonOn);
  color("foregroundInactive", current.foregroundInactive);
  color("background", current.background);
  color("boxBackground", current.boxBackground);
  color("border", current.border);
  color("borderCheckbox", current.borderCheckbox);
  color("borderLabel", current.borderLabel);
  color("unfocused", current.unfocused);
  color("highlightMain", current.highlightMain);
  color("highlightAccent", current.highlightAccent);
  color("highlightButton", current.highlightButton);
  color("highlightWarning", current.highlightWarning);
  // The overlay defaults are translucent. A six-digit colour sets alpha to 255 and makes them
  // opaque, so a style needs eight digits to keep them see-through.
  color("overlay", current.overlay);
  color("overlayHighlight", current.overlayHighlight);
  color("overlayFaint", current.overlayFaint);
}

} // namespace Vst
} // namespace Steinberg
