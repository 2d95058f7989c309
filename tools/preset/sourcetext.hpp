// SPDX-License-Identifier: GPL-3.0-or-later
// How a preset source's lines read their words and numbers: settings and the sound's lines alike.
#pragma once

#include <cmath>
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

// The whole text as one number, or false: nothing may follow it, not even a NUL.
inline bool wholeNumber(const std::string &text, double &value)
{
  if (text.empty()) return false;
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && !std::isnan(value);
}

} // namespace Preset
} // namespace Vantrel
