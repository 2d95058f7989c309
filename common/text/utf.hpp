// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 <-> UTF-16: the one pair of text conversions (file names, the environment, host
// parameter titles, Windows text). Nothing is refused: each ill-formed part of the input becomes
// U+FFFD, the replacement character. In UTF-8 that is each maximal ill-formed subpart, as the
// Unicode standard recommends (a stray continuation byte, a lead byte that nothing may follow,
// a sequence cut short, an overlong form, an encoded surrogate, a value above U+10FFFF); in
// UTF-16 each unpaired surrogate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Utf {

constexpr char32_t replacement = 0xFFFD;

inline std::u16string toUtf16(std::string_view utf8)
{
  std::u16string out;
  out.reserve(utf8.size());
  auto put = [&](char32_t c) {
    if (c < 0x10000) {
      out.push_back(char16_t(c));
    } else {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
  };
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t lead = uint8_t(utf8[i]);
    if (lead < 0x80) {
      put(lead);
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte, which rules out overlong
    // forms, surrogates and values past U+10FFFF.
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) length = 3;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    if (length == 0) {
      put(replacement);
      ++i;
      continue;
    }
    char32_t c = lead & (0x7F >> length);
    size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      const uint8_t b = uint8_t(utf8[i + k]);
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) break;
      c = c << 6 | (b & 0x3F);
    }
    if (k < length) {
      put(replacement); // the well-formed beginning of a sequence, cut short
      i += k;
      continue;
    }
    put(c);
    i += length;
  }
  return out;
}

inline std::string toUtf8(std::u16string_view utf16)
{
  std::string out;
  out.reserve(utf16.size());
  const size_t n = utf16.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00
        && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = replacement;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

#if defined(_WIN32)
// Windows' wide text is UTF-16.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 on Windows");
inline std::wstring toWide(std::string_view utf8)
{
  const std::u16string text = toUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}
inline std::string fromWide(std::wstring_view wide)
{
  return toUtf8(std::u16string(wide.begin(), wide.end()));
}
#endif

} // namespace Utf
