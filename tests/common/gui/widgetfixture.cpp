// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgetfixture.hpp"

#include <cstdio>
#include <optional>
#include <sstream>

namespace VantrelTest {

// Builds a palette from the TestColor constants, so that tests can compare drawn pixels with the
// same constants. Each colour is written as a hex string into a JSON style, which is then loaded
// over the palette constructed without a file.
std::unique_ptr<Palette> makeTestPalette()
{
  // No style file is looked for; the colours come from a style value instead.
  auto none = [](const char *) -> std::optional<std::string> { return std::nullopt; };
  std::ostringstream err;
  auto p = std::make_unique<Palette>(none, err);
  auto hex = [](const CColor &c) {
    // Room for the hash sign, eight hex digits and the terminating zero: 238, 238, 238, 255
    // becomes "#eeeeeeff".
    char s[10];
    std::snprintf(s, sizeof(s), "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
    return std::string(s);
  };
  nlohmann::json style = {
    {"foreground", hex(TestColor::foreground)},
    {"background", hex(TestColor::background)},
    {"boxBackground", hex(TestColor::boxBackground)},
    {"border", hex(TestColor::border)},
    {"borderCheckbox", hex(TestColor::borderCheckbox)},
    {"borderLabel", hex(TestColor::borderLabel)},
    {"highlightMain", hex(TestColor::highlightMain)},
    {"highlightAccent", hex(TestColor::highlightAccent)},
    {"highlightButton", hex(TestColor::highlightButton)},
    {"highlightWarning", hex(TestColor::highlightWarning)},
  };
  p->load(style, err);
  return p;
}

} // namespace VantrelTest
