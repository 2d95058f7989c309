// SPDX-License-Identifier: GPL-3.0-or-later
// What the tools take as a number, on a command line and in a preset source alike.
#pragma once

#include <cstdlib>
#include <string>

namespace Vantrel {

// Whether the whole text is a decimal number: a sign, digits with at most one point among them,
// and an exponent, as in -12, .5, 3., 2.5e-3. No hexadecimal, no inf or nan, no space and
// nothing after it, not even a NUL.
inline bool isDecimal(const std::string &text)
{
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// The whole text as one decimal number (isDecimal), or false. A number too large for a double
// reads as infinite, so a range check refuses it.
inline bool wholeNumber(const std::string &text, double &value)
{
  if (!isDecimal(text)) return false;
  // The tools never set a locale, so the decimal point is '.'.
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

} // namespace Vantrel
