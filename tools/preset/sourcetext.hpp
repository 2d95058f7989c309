// SPDX-License-Identifier: GPL-3.0-or-later
// How a preset source's lines read their words and numbers: settings and the sound's lines alike.
#pragma once

#include "commandline/decimal.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Vantrel {
namespace Preset {

inline std::string trim(const std::string &s)
{
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The length of the well-formed UTF-8 sequence at `text[at]` (no overlong form, no surrogate,
// nothing past U+10FFFF), or 0.
inline size_t utf8Length(const std::string &text, size_t at)
{
  const auto byte = [&](size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned lead = byte(at);
  size_t length = 0;
  unsigned low = 0x80, high = 0xbf; // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  return length;
}

// Text from a file as a message quotes it: control characters and bytes that are not UTF-8
// text as \xNN, and no more than about 80 characters of it, so a binary file read by mistake
// prints a short line of plain characters.
inline std::string printable(const std::string &text)
{
  constexpr size_t shown = 80;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (out.size() >= shown) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(char(c));
      ++i;
    } else if (const size_t length = c >= 0x80 ? utf8Length(text, i) : 0) {
      out.append(text, i, length);
      i += length;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
      out += escape;
      ++i;
    }
  }
  return out;
}

} // namespace Preset
} // namespace Vantrel
